// The operating-system layer: the only code that knows which system it runs
// on. Everything above it speaks in handles and Windows error codes, so the
// text files, the driver and the failure report are the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// A file or standard-stream handle: a HANDLE on Windows, a descriptor on POSIX.
using THandle = std::intptr_t;
constexpr THandle kNoHandle = -1;

enum class TStdStream { Input, Output, Error };

// Error codes are the Windows system codes the failure report knows
// (2 file not found, 3 path not found, 5 access denied, 32 sharing
// violation, 112 disk full, ...); 0 means success.
using TError = std::uint32_t;

// The code of a write that the system took only in part without naming a
// reason: 101, which the failure report calls "Disk full". Windows' own 101
// (ERROR_EXCL_SEM_ALREADY_OWNED) is about semaphores, never the result of a
// file operation, so a system code cannot be taken for it.
constexpr TError kShortWrite = 101;

// Prepares the process for the run: switches the console to code page 1251
// for input and output (EndProcess puts back the code pages it had), and on
// POSIX makes a write to a closed pipe or past the file-size limit a failed
// write instead of a signal, and readies the conversion of standard output
// to a terminal's character set. Nothing it does can fail the run.
void PrepareProcess();

// The handle of a standard stream, or an unusable handle when the process
// has none; using an unusable handle fails with an error code.
THandle GetStdHandle(TStdStream Stream);

// True when the handle is a character device (a console, a terminal,
// /dev/null): such standard output is written at every write statement.
bool IsCharDevice(THandle Handle);

// True when Name names an existing file that is not a directory.
bool IsExistingFile(const char* Name);

// Opens an existing file for reading; others may read it but not write it.
// Fails with 32 (sharing violation) when the file is being written, by this
// process (standard output or standard error included) or by another. A
// FIFO (POSIX) is a pipe: its reader waits for a writer, and keeps no other
// writer out. ThroughStandardInput is set when Name names the file standard input reads
// (/dev/stdin, or another name of the same pipe or file): Handle then reads
// on from where standard input stands, so the bytes standard input has read
// ahead come first.
TError OpenForReading(const char* Name, THandle& Handle, bool& ThroughStandardInput);

// Checks the named input by its name, as OpenForReading does, without
// opening it. OpenIsSignal is set when opening it is a signal to another process: a
// FIFO (POSIX), whose open wakes a writer waiting for a reader, and whose
// close then throws that writer's bytes away. "output.txt" is then opened
// before it (OpenExistingForWriting), so that every refusal of "output.txt"
// comes before the signal; the input is held from this check on, so that
// "output.txt" naming it is refused. Windows has no such file among the
// ones a name leads to: OpenIsSignal stays false there.
TError CheckBeforeReading(const char* Name, bool& OpenIsSignal);

// Opens an existing file for writing, with every check and lock of
// CreateForWriting, but neither creates nor truncates it; Handle is
// kNoHandle when there is no such file. CreateForWriting then finishes the
// work.
TError OpenExistingForWriting(const char* Name, THandle& Handle);

// Creates the file, or truncates an existing one, for writing; others may
// read it. Fails with 5 (access denied) when it is read-only, then with 32
// (sharing violation), before anything is truncated, when the file is held
// by this process (the input, standard output, standard error) or by
// another. A FIFO (POSIX) needs a reader, and takes one writer at a time.
// With Handle from OpenExistingForWriting, the file is only truncated.
TError CreateForWriting(const char* Name, THandle& Handle);

// Reads up to Size bytes; Got is 0 at the end of the data. A broken pipe
// counts as the end of the data. Sizes are std::size_t here as everywhere
// above this layer; the system's own widths stay inside it.
TError Read(THandle Handle, void* Buffer, std::size_t Size, std::size_t& Got);

// Writes all Size bytes or fails. On POSIX, standard output on a terminal
// gets them converted from code page 1251 to the terminal's character set,
// so the terminal receives a different number of bytes.
TError Write(THandle Handle, const void* Buffer, std::size_t Size);

TError Close(THandle Handle);

// The file name of the running executable, without its directory, as a
// zero-terminated string cut to fit Size bytes.
void GetModuleName(char* Name, std::size_t Size);

// Converts the zero-terminated Text in place to the character set of the
// error console.
void ToOemCharset(char* Text);

// Ends the process, every end of the run alike, and leaves the console as
// PrepareProcess found it.
[[noreturn]] void EndProcess(int Status);

}  // namespace os
