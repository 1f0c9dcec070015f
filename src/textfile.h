// Text files: a file or a standard stream read and written through a
// 128-byte buffer, with the line rules of the program.
//
// Reading: a line runs up to the next LF, which is consumed with it. Every CR
// is dropped, so CR LF ends a line wherever a read boundary falls between the
// two bytes, and a lone CR vanishes. Byte 26 marks the end of the text: the
// bytes before it on its line form the last line, and nothing after it is
// read. Every other byte value is passed on unchanged; lines have no length
// limit.
//
// Writing: bytes collect in the buffer, and each time it is full exactly
// those 128 bytes go to the system; the rest goes at Flush or CloseFile.
// Standard output on a character device is also written at the end of every
// write statement (FlushIfCharDevice), so the prompt is on screen before the
// reply.
//
// Failures: an operation that fails leaves its error code pending
// (failure_report.h), and every open of a named file, read, write and close
// does nothing while one is, so the first failure is the one the test
// after the statement reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "failure_report.h"
#include "os.h"
#include "padded_bytes.h"

enum class TFileMode : std::uint8_t { Closed, Reading, Writing };

inline constexpr std::size_t kTextBufferSize = 128;
inline constexpr std::size_t kMaxFileName = 259;

struct TTextFile {
  os::THandle Handle;
  TFileMode Mode;
  bool FlushEachWrite;  // standard output on a character device
  bool AtEnd;           // reading: nothing more to read: the data ended or a read failed
  std::size_t Pos;      // reading: next byte; writing: bytes buffered
  std::size_t End;      // reading: bytes in the buffer
  // Only the first kTextBufferSize bytes are ever read or written; the rest
  // is padding, so that the bytes read are TPaddedBytes and there is room
  // for CopyPadded.
  char Buffer[kTextBufferSize + kPadding];
  char Name[kMaxFileName + 1];
};

// Makes F a closed text file of that name, with nothing buffered. Name must
// be at most kMaxFileName bytes.
void InitTextFile(TTextFile& F, const char* Name);
// Makes F the standard stream, open for reading (input) or writing (output,
// error), with nothing buffered. Opening one cannot fail: a process without
// the stream gets a handle whose every use fails.
void OpenStandard(TTextFile& F, os::TStdStream Stream);
// Checks the named file by its name, as OpenForReading does, without
// opening it. Gives
// true when opening it is a signal to another process (a FIFO, whose
// writer waits for a reader): the file to write is then opened first.
bool CheckBeforeReading(TTextFile& F);
// Opens the named file for reading. When the name leads to the file that
// StandardInput reads, F reads on from where StandardInput stands, its
// read-ahead bytes first, and StandardInput is left with none.
void OpenForReading(TTextFile& F, TTextFile& StandardInput);
// Opens the named file ahead for writing when it exists, with every check
// of CreateForWriting, but neither creates nor truncates it; F stays closed
// until CreateForWriting.
void OpenExistingForWriting(TTextFile& F);
// Creates the named file, or truncates it, for writing.
void CreateForWriting(TTextFile& F);
void CloseFile(TTextFile& F);

// True when no line is left to read: the data has ended or byte 26 is next.
bool AtEndOfText(TTextFile& F);
// Reads the next line into Line (empty at the end) and skips its line end.
void ReadLine(TTextFile& F, TPaddedBuffer& Line);

// Writes Data through the buffer: each time the buffer is full, its 128
// bytes go to the system.
void Write(TTextFile& F, const char* Data, std::size_t Size);
// Writes Word and one space behind it as Write does, byte for byte and
// block for block: the way of WriteWord when they fill the buffer.
void WriteWordThroughBuffer(TTextFile& F, TPaddedBytes Word);
// Writes Word and one space behind it. Gives true when they took the way of
// every other write, which may have failed then; false when they fitted the
// buffer short of full, with no failure pending, where they are a padded
// copy and nothing else. Said inline, as it is the one write of every word.
inline bool WriteWord(TTextFile& F, TPaddedBytes Word) {
  const std::size_t Size = static_cast<std::size_t>(Word.End - Word.Begin);
  if (Size + 1 < kTextBufferSize - F.Pos && PendingError() == 0) {
    char* To = F.Buffer + F.Pos;
    CopyPadded(To, Word);
    To[Size] = ' ';
    F.Pos += Size + 1;
    return false;
  }
  WriteWordThroughBuffer(F, Word);
  return true;
}
void WriteLineEnd(TTextFile& F);

// Ends a write statement: standard output on a character device is written
// out now.
void FlushIfCharDevice(TTextFile& F);
// Sends what the buffer holds to the system, short of 128 bytes as it may
// be: before the program waits on something (the name typed, the pass) or
// closes the file.
void Flush(TTextFile& F);
