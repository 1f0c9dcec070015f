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
// Failures: an operation that fails leaves its error code pending, and
// further operations do nothing until it is taken: the first failure is the
// one the test after the statement (FailOnPendingError) reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os.h"
#include "padded_bytes.h"

enum class TFileMode : std::uint8_t { Closed, Reading, Writing };

constexpr std::uint32_t kTextBufferSize = 128;
constexpr std::size_t kMaxFileName = 259;

struct TTextFile {
  os::THandle Handle;
  TFileMode Mode;
  bool FlushEachWrite;  // standard output on a character device
  bool AtEnd;           // reading: nothing more to read: the data ended or a read failed
  std::uint32_t Pos;    // reading: next byte; writing: bytes buffered
  std::uint32_t End;    // reading: bytes in the buffer
  // Only the first kTextBufferSize bytes are ever read or written; the rest
  // is padding, so that the bytes read are TPaddedBytes and there is room
  // for CopyPadded.
  char Buffer[kTextBufferSize + kPadding];
  char Name[kMaxFileName + 1];
};

// The pending failure code: the code of the first operation that failed
// since the code was last taken, 0 when none has.
os::TError PendingError();
// Gives the pending failure code and forgets it: the operations after it
// run again.
os::TError TakePendingError();

// Makes F a closed text file of that name, with nothing buffered. Name must
// be at most kMaxFileName bytes.
void InitTextFile(TTextFile& F, const char* Name);
// Checks the named file as OpenForReading will, without opening it. Gives
// true when opening it is a signal to another process (a FIFO, whose
// writer waits for a reader): the file to write is then opened first.
bool CheckBeforeReading(TTextFile& F);
// Opens the named file for reading. Standard input named so reads on from
// where standard input stands, its read-ahead bytes first.
void OpenForReading(TTextFile& F);
// Opens the named file ahead for writing when it exists, with every check
// of CreateForWriting, but neither creates nor truncates it; F stays closed
// until CreateForWriting.
void OpenExistingForWriting(TTextFile& F);
// Creates the named file, or truncates it, for writing.
void CreateForWriting(TTextFile& F);
void CloseFile(TTextFile& F);

// Standard input and output, opened on first use.
TTextFile& StandardInput();
TTextFile& StandardOutput();

// True when no line is left to read: the data has ended or byte 26 is next.
bool AtEndOfText(TTextFile& F);
// Reads the next line into Line (empty at the end) and skips its line end.
void ReadLine(TTextFile& F, TPaddedBuffer& Line);

// Writes Data through the buffer: each time the buffer is full, its 128
// bytes go to the system.
void Write(TTextFile& F, const char* Data, std::size_t Size);

// A run of writes to F with nothing else done to F until EndWriteRun, as
// the words of a line are. The run keeps the place in the buffer itself, so
// that a write that leaves the buffer short of full is a padded copy and
// nothing else, not a load and a store of F's fields and its failure code
// around it; the write that fills the buffer goes through F as any other.
struct TWriteRun {
  TTextFile& File;
  char* To;  // where the next byte goes: F.Pos of the run
};
TWriteRun BeginWriteRun(TTextFile& F);
// Writes Word and one space behind it through F, from the place the run has
// reached, as AddWordToWriteRun does when they fill the buffer.
void WriteWordThroughFile(TWriteRun& Run, TPaddedBytes Word);
// Writes Word and one space behind it in the run. Gives true when they
// filled the buffer and went to the system, which may have failed then.
// Said inline, as it is the one write of every word.
inline bool AddWordToWriteRun(TWriteRun& Run, TPaddedBytes Word) {
  const std::size_t Size = static_cast<std::size_t>(Word.End - Word.Begin);
  if (Size + 1 < static_cast<std::size_t>(Run.File.Buffer + kTextBufferSize - Run.To)) {
    CopyPadded(Run.To, Word);
    Run.To[Size] = ' ';
    Run.To += Size + 1;
    return false;
  }
  WriteWordThroughFile(Run, Word);
  return true;
}
// Gives back to F the place the run has reached, unless a failure is
// pending: as every operation then, the run has written nothing, whatever it
// copied into the buffer.
void EndWriteRun(TWriteRun& Run);

void WriteLineEnd(TTextFile& F);
// Ends a write statement: standard output on a character device is written
// out now.
void FlushIfCharDevice(TTextFile& F);
void Flush(TTextFile& F);

// After a failure: what standard output still buffers is written out, and
// what comes of it is ignored. The failure report comes after it.
void WriteOutStandardOutput();
