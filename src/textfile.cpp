// The text files: their buffers, the line rules of the reads and the
// 128-byte blocks of the writes.
#include "textfile.h"

#include <cstdio>
#include <cstring>

#include "byte_scan.h"

namespace {

// Reads the next bytes into the buffer, whose bytes are all read, unless
// the data has ended; true when it holds an unread byte then.
bool RefillBuffer(TTextFile& F) {
  if (F.AtEnd) return false;
  std::size_t Got = 0;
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
  const std::size_t Size = F.Pos;
  F.Pos = 0;
  RecordFailure(os::Write(F.Handle, F.Buffer, Size));
}

// Writes one byte through the buffer, as Write writes many.
void WriteByte(TTextFile& F, char Byte) {
  if (PendingError() != 0) return;
  F.Buffer[F.Pos++] = Byte;
  if (F.Pos == kTextBufferSize) SendBuffer(F);
}

// The file is read on from where standard input stands: the bytes standard
// input read ahead (with the name) are its first, and standard input itself
// has none left.
void TakeReadAhead(TTextFile& F, TTextFile& StandardInput) {
  if (StandardInput.Mode != TFileMode::Reading) return;
  F.End = StandardInput.End - StandardInput.Pos;
  std::memcpy(F.Buffer, StandardInput.Buffer + StandardInput.Pos, F.End);
  F.AtEnd = StandardInput.AtEnd;
  StandardInput.Pos = StandardInput.End;
  StandardInput.AtEnd = true;
}

}  // namespace

void InitTextFile(TTextFile& F, const char* Name) {
  F = TTextFile{};
  F.Handle = os::kNoHandle;
  std::snprintf(F.Name, sizeof F.Name, "%s", Name);
}

void OpenStandard(TTextFile& F, os::TStdStream Stream) {
  const TFileMode Mode = Stream == os::TStdStream::Input ? TFileMode::Reading : TFileMode::Writing;
  F = TTextFile{};
  F.Handle = os::GetStdHandle(Stream);
  F.Mode = Mode;
  F.FlushEachWrite = Mode == TFileMode::Writing && os::IsCharDevice(F.Handle);
}

bool CheckBeforeReading(TTextFile& F) {
  if (PendingError() != 0) return false;
  bool OpenIsSignal = false;
  RecordFailure(os::CheckBeforeReading(F.Name, OpenIsSignal));
  return OpenIsSignal;
}

void OpenForReading(TTextFile& F, TTextFile& StandardInput) {
  if (PendingError() != 0) return;
  bool ThroughStandardInput = false;
  if (RecordFailure(os::OpenForReading(F.Name, F.Handle, ThroughStandardInput))) return;
  F.Mode = TFileMode::Reading;
  F.AtEnd = false;
  F.Pos = 0;
  F.End = 0;
  if (ThroughStandardInput) TakeReadAhead(F, StandardInput);
}

void OpenExistingForWriting(TTextFile& F) {
  if (PendingError() != 0) return;
  RecordFailure(os::OpenExistingForWriting(F.Name, F.Handle));
}

void CreateForWriting(TTextFile& F) {
  if (PendingError() != 0) return;
  if (RecordFailure(os::CreateForWriting(F.Name, F.Handle))) return;
  F.Mode = TFileMode::Writing;
  F.Pos = 0;
  F.End = 0;
}

void CloseFile(TTextFile& F) {
  if (PendingError() != 0 || F.Mode == TFileMode::Closed) return;
  if (F.Mode == TFileMode::Writing) Flush(F);
  if (PendingError() != 0) return;
  F.Mode = TFileMode::Closed;
  RecordFailure(os::Close(F.Handle));
}

bool AtEndOfText(TTextFile& F) {
  if (PendingError() != 0) return true;
  if (!EnsureUnreadByte(F)) return true;
  return F.Buffer[F.Pos] == kEndOfText;
}

void ReadLine(TTextFile& F, TPaddedBuffer& Line) {
  ClearBuffer(Line);
  if (PendingError() != 0) return;
  while (EnsureUnreadByte(F)) {
    // Copy the run up to the next byte with a meaning of its own.
    const char* From = F.Buffer + F.Pos;
    const char* Stop = FindLineRuleByte(From, F.Buffer + F.End);
    AppendPadded(Line, TPaddedBytes{From, Stop});
    F.Pos += static_cast<std::size_t>(Stop - From);
    if (F.Pos == F.End) continue;
    const char Byte = *Stop;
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
  while (Size > 0 && PendingError() == 0) {
    const std::size_t Room = kTextBufferSize - F.Pos;
    const std::size_t N = Size < Room ? Size : Room;
    std::memcpy(F.Buffer + F.Pos, Data, N);
    F.Pos += N;
    Data += N;
    Size -= N;
    if (F.Pos == kTextBufferSize) SendBuffer(F);
  }
}

void WriteWordThroughBuffer(TTextFile& F, TPaddedBytes Word) {
  Write(F, Word.Begin, static_cast<std::size_t>(Word.End - Word.Begin));
  WriteByte(F, kSpace);
}

void WriteLineEnd(TTextFile& F) {
  WriteByte(F, kCarriageReturn);
  WriteByte(F, kLineFeed);
}

void FlushIfCharDevice(TTextFile& F) {
  if (F.FlushEachWrite) Flush(F);
}

void Flush(TTextFile& F) {
  if (PendingError() != 0 || F.Mode != TFileMode::Writing || F.Pos == 0) return;
  SendBuffer(F);
}
