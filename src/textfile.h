// Text files: a file, standard input or standard output read and written
// through a 128-byte buffer, with the line rules of the program.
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
// Failures: an operation that fails leaves its error code in PendingError,
// and further operations do nothing until CheckPendingError has tested it.
// CheckPendingError after every statement ends the run with the failure
// report at the first failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "os.h"
#include "padded_bytes.h"

enum class TFileMode : std::uint8_t { Closed, Reading, Writing };

constexpr std::uint32_t kTextBufferSize = 128;
constexpr std::size_t kMaxFileName = 259;

struct TTextFile {
  os::THandle Handle;
  TFileMode Mode;
  bool FlushEachWrite;  // standard output on a character device
  bool AtEnd;           // reading: no more bytes, or byte 26 reached
  std::uint32_t Pos;    // reading: next byte; writing: bytes buffered
  std::uint32_t End;    // reading: bytes in the buffer
  // Reading: where the first CR or byte 26 from Pos on is, or End.
  std::uint32_t NextCrOrEndOfText;
  // Only the first kTextBufferSize bytes are ever read or written; the rest
  // is the room CopyPadded needs.
  char Buffer[kTextBufferSize + kPadding];
  char Name[kMaxFileName + 1];
};

// The pending failure code of the last operation; 0 when none.
extern os::TError PendingError;

// Binds F to Name, which must be at most kMaxFileName bytes.
void SetFileName(TTextFile& F, const char* Name);
// Opens the named file for reading. Standard input named so (IsStandardInput)
// reads on from where standard input stands, its read-ahead bytes first.
void OpenForReading(TTextFile& F);
// Creates the named file, or truncates it, for writing.
void CreateForWriting(TTextFile& F);
void CloseFile(TTextFile& F);

// Standard input and output, opened on first use.
TTextFile& StandardInput();
TTextFile& StandardOutput();

// True when no line is left to read: the data has ended or byte 26 is next.
bool AtEndOfText(TTextFile& F);
// Reads the next line into Line (empty at the end) and skips its line end.
void ReadLine(TTextFile& F, std::string& Line);

// Writes that reach the end of the buffer; Write below takes the rest.
void WriteThrough(TTextFile& F, const char* Data, std::size_t Size);
// Most writes are of a few bytes and leave the buffer short of full: those
// are a copy and nothing else.
inline void Write(TTextFile& F, const char* Data, std::size_t Size) {
  if (Size < kTextBufferSize - F.Pos && PendingError == 0) {
    std::memcpy(F.Buffer + F.Pos, Data, Size);
    F.Pos += static_cast<std::uint32_t>(Size);
  } else {
    WriteThrough(F, Data, Size);
  }
}
inline void Write(TTextFile& F, TPaddedBytes Bytes) {
  const std::size_t Size = Bytes.Text.size();
  if (Size < kTextBufferSize - F.Pos && PendingError == 0) {
    CopyPadded(F.Buffer + F.Pos, Bytes);
    F.Pos += static_cast<std::uint32_t>(Size);
  } else {
    WriteThrough(F, Bytes.Text.data(), Size);
  }
}
inline void Write(TTextFile& F, const std::string& Text) { Write(F, Text.data(), Text.size()); }
void WriteLineEnd(TTextFile& F);
// Ends a write statement: standard output on a character device is written
// out now.
void FlushIfCharDevice(TTextFile& F);
void Flush(TTextFile& F);

// The failure report. Site is the fixed value that tells the failed test
// apart in the report.
[[noreturn]] void FailRun(const char* ClassName, const char* Message, std::uint32_t Site);
[[noreturn]] void FailWithPendingError(std::uint32_t Site);
inline void CheckPendingError(std::uint32_t Site) {
  if (PendingError != 0) FailWithPendingError(Site);
}

// The report is formed without allocating, since it also tells of memory
// that has run out.
constexpr std::size_t kMaxReport = 1024;
constexpr std::size_t kMaxMessage = 64;
// The message the report gives for an error code, without the full stop.
void ErrorMessage(os::TError Code, char (&Message)[kMaxMessage]);
// Forms the report as written to standard error, before its closing empty
// line, and returns its length.
std::size_t FormatReport(const char* ClassName, const char* ModuleName, std::uint32_t Site,
                         const char* Message, char (&Report)[kMaxReport]);
