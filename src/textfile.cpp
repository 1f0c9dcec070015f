// The text files: their buffers, the line rules of the reads, the 128-byte
// blocks of the writes, and the pending failure code.
#include "textfile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "byte_scan.h"

namespace {

// Set by RecordFailure only.
os::TError PendingErrorCode = 0;

TTextFile StdIn;
TTextFile StdOut;

void OpenStandard(TTextFile& F, os::TStdStream Stream, TFileMode Mode) {
  F.Handle = os::GetStdHandle(Stream);
  F.Mode = Mode;
  F.FlushEachWrite = Mode == TFileMode::Writing && os::IsCharDevice(F.Handle);
  F.AtEnd = false;
  F.Pos = 0;
  F.End = 0;
}

// Keeps Code as the pending failure code when it is one; true then.
bool RecordFailure(os::TError Code) {
  if (Code == 0) return false;
  PendingErrorCode = Code;
  return true;
}

// Reads the next bytes into the buffer, whose bytes are all read, unless
// the data has ended; true when it holds an unread byte then.
bool RefillBuffer(TTextFile& F) {
  if (F.AtEnd) return false;
  std::uint32_t Got = 0;
  F.Pos = 0;
  F.End = 0;
  if (RecordFailure(os::Read(F.Handle, F.Buffer, kTextBufferSize, Got)) || Got == 0) {
    F.AtEnd = true;
    return false;
  }
  F.End = Got;
  return true;
}

// Makes sure the buffer holds an unread byte, reading the next bytes when
// all are read; false when the data has ended. Most calls find one; they
// are a test and no call, since the read that refills is a call with the
// stack protector's check.
bool EnsureUnreadByte(TTextFile& F) { return F.Pos < F.End || RefillBuffer(F); }

// Sends the bytes in the buffer to the system.
void SendBuffer(TTextFile& F) {
  std::uint32_t Size = F.Pos;
  F.Pos = 0;
  RecordFailure(os::Write(F.Handle, F.Buffer, Size));
}

// Writes one byte through the buffer, as Write writes many.
void WriteByte(TTextFile& F, char Byte) {
  if (PendingErrorCode != 0) return;
  F.Buffer[F.Pos++] = Byte;
  if (F.Pos == kTextBufferSize) SendBuffer(F);
}

// The file is standard input's, read on from where standard input stands:
// the bytes standard input read ahead with the name are its first, and
// standard input itself has none left.
void TakeStandardInputBuffer(TTextFile& F) {
  if (StdIn.Mode != TFileMode::Reading) return;
  F.End = StdIn.End - StdIn.Pos;
  std::memcpy(F.Buffer, StdIn.Buffer + StdIn.Pos, F.End);
  F.AtEnd = StdIn.AtEnd;
  StdIn.Pos = StdIn.End;
  StdIn.AtEnd = true;
}

}  // namespace

os::TError PendingError() { return PendingErrorCode; }

os::TError TakePendingError() {
  const os::TError Code = PendingErrorCode;
  PendingErrorCode = 0;
  return Code;
}

void InitTextFile(TTextFile& F, const char* Name) {
  F = TTextFile{};
  F.Handle = os::kNoHandle;
  std::snprintf(F.Name, sizeof F.Name, "%s", Name);
}

bool CheckBeforeReading(TTextFile& F) {
  if (PendingErrorCode != 0) return false;
  bool OpenIsSignal = false;
  RecordFailure(os::CheckBeforeReading(F.Name, OpenIsSignal));
  return OpenIsSignal;
}

void OpenForReading(TTextFile& F) {
  if (PendingErrorCode != 0) return;
  bool ThroughStandardInput = false;
  if (RecordFailure(os::OpenForReading(F.Name, F.Handle, ThroughStandardInput))) return;
  F.Mode = TFileMode::Reading;
  F.AtEnd = false;
  F.Pos = 0;
  F.End = 0;
  if (ThroughStandardInput) TakeStandardInputBuffer(F);
}

void OpenExistingForWriting(TTextFile& F) {
  if (PendingErrorCode != 0) return;
  RecordFailure(os::OpenExistingForWriting(F.Name, F.Handle));
}

void CreateForWriting(TTextFile& F) {
  if (PendingErrorCode != 0) return;
  if (RecordFailure(os::CreateForWriting(F.Name, F.Handle))) return;
  F.Mode = TFileMode::Writing;
  F.Pos = 0;
  F.End = 0;
}

void CloseFile(TTextFile& F) {
  if (PendingErrorCode != 0 || F.Mode == TFileMode::Closed) return;
  if (F.Mode == TFileMode::Writing) Flush(F);
  if (PendingErrorCode != 0) return;
  F.Mode = TFileMode::Closed;
  RecordFailure(os::Close(F.Handle));
}

TTextFile& StandardInput() {
  if (StdIn.Mode == TFileMode::Closed)
    OpenStandard(StdIn, os::TStdStream::Input, TFileMode::Reading);
  return StdIn;
}

TTextFile& StandardOutput() {
  if (StdOut.Mode == TFileMode::Closed)
    OpenStandard(StdOut, os::TStdStream::Output, TFileMode::Writing);
  return StdOut;
}

bool AtEndOfText(TTextFile& F) {
  if (PendingErrorCode != 0) return true;
  if (!EnsureUnreadByte(F)) return true;
  return F.Buffer[F.Pos] == kEndOfText;
}

void ReadLine(TTextFile& F, TPaddedBuffer& Line) {
  ClearBuffer(Line);
  if (PendingErrorCode != 0) return;
  while (EnsureUnreadByte(F)) {
    // Copy the run up to the next byte with a meaning of its own.
    const std::uint32_t Stop =
        static_cast<std::uint32_t>(FindLineRuleByte(F.Buffer + F.Pos, F.Buffer + F.End) - F.Buffer);
    AppendPadded(Line, TPaddedBytes{F.Buffer + F.Pos, F.Buffer + Stop});
    F.Pos = Stop;
    if (Stop == F.End) continue;
    const char Byte = F.Buffer[Stop];
    if (Byte == kEndOfText) return;  // it stays unread, so AtEndOfText reports the end from here on
    ++F.Pos;
    if (Byte == kLineFeed) return;
    // A CR, dropped. Most are the first half of a CR LF, whose LF is the
    // next byte: that ends the line at once, with no search and no empty
    // copy for it.
    if (F.Pos < F.End && F.Buffer[F.Pos] == kLineFeed) {
      ++F.Pos;
      return;
    }
  }
}

void Write(TTextFile& F, const char* Data, std::size_t Size) {
  while (Size > 0 && PendingErrorCode == 0) {
    std::size_t Room = kTextBufferSize - F.Pos;
    std::size_t N = Size < Room ? Size : Room;
    std::memcpy(F.Buffer + F.Pos, Data, N);
    F.Pos += static_cast<std::uint32_t>(N);
    Data += N;
    Size -= N;
    if (F.Pos == kTextBufferSize) SendBuffer(F);
  }
}

TWriteRun BeginWriteRun(TTextFile& F) { return {F, F.Buffer + F.Pos}; }

void WriteWordThroughFile(TWriteRun& Run, TPaddedBytes Word) {
  EndWriteRun(Run);
  Write(Run.File, Word.Begin, static_cast<std::size_t>(Word.End - Word.Begin));
  WriteByte(Run.File, kSpace);
  Run.To = Run.File.Buffer + Run.File.Pos;
}

void EndWriteRun(TWriteRun& Run) {
  if (PendingErrorCode == 0) Run.File.Pos = static_cast<std::uint32_t>(Run.To - Run.File.Buffer);
}

void WriteLineEnd(TTextFile& F) {
  WriteByte(F, kCarriageReturn);
  WriteByte(F, kLineFeed);
}

void FlushIfCharDevice(TTextFile& F) {
  if (F.FlushEachWrite) Flush(F);
}

void Flush(TTextFile& F) {
  if (PendingErrorCode != 0 || F.Mode != TFileMode::Writing || F.Pos == 0) return;
  SendBuffer(F);
}

void WriteOutStandardOutput() {
  if (StdOut.Mode == TFileMode::Writing && StdOut.Pos > 0)
    os::Write(StdOut.Handle, StdOut.Buffer, StdOut.Pos);
}
