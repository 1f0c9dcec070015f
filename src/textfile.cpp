#include "textfile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

os::TError PendingError = 0;

void ClearPendingError() { PendingError = 0; }

namespace {

constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kEndOfText = 26;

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
  PendingError = Code;
  return true;
}

// Where the first byte below 32 at or after From is; a place at or past End
// when there is none before End. The bytes with a meaning of their own, LF,
// CR and byte 26, are all below 32, and a line seldom holds another, so the
// bytes are looked at eight at a time: a line is a few dozen bytes, too
// short for a call to pay for itself. The loads may reach seven bytes past
// End, into the buffer's padding, where a mark does not count.
std::uint32_t FindControlByte(const TTextFile& F, std::uint32_t From) {
  for (std::uint32_t At = From; At < F.End; At += 8) {
    const std::uint64_t Bytes = EightBytesAt(F.Buffer + At);
    // A byte below 32 borrows in the subtraction, one of 128 or more is
    // masked off by ~Bytes; a borrow runs on only from a byte below 32, so
    // the lowest mark is exact.
    const std::uint64_t Marks = (Bytes - kEachByte * 32) & ~Bytes & kHighBits;
    if (Marks != 0) return static_cast<std::uint32_t>(FirstMarked(F.Buffer + At, Marks) - F.Buffer);
  }
  return F.End;
}

// Where the first LF, CR or byte 26 at or after From is, or End.
std::uint32_t FindLineRuleByte(const TTextFile& F, std::uint32_t From) {
  for (std::uint32_t At = FindControlByte(F, From); At < F.End; At = FindControlByte(F, At + 1)) {
    const char Byte = F.Buffer[At];
    if (Byte == kLineFeed || Byte == kCarriageReturn || Byte == kEndOfText) return At;
  }
  return F.End;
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

// Makes sure the buffer holds an unread byte, unless the data has ended.
// Most calls find one; they are a test and no call, since the read that
// refills is a call with the stack protector's check.
bool HasUnreadByte(TTextFile& F) { return F.Pos < F.End || RefillBuffer(F); }

void WriteBuffer(TTextFile& F) {
  std::uint32_t Size = F.Pos;
  F.Pos = 0;
  RecordFailure(os::Write(F.Handle, F.Buffer, Size));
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

void SetFileName(TTextFile& F, const char* Name) {
  F = TTextFile{};
  F.Handle = os::kNoHandle;
  std::snprintf(F.Name, sizeof F.Name, "%s", Name);
}

void OpenForReading(TTextFile& F) {
  if (PendingError != 0) return;
  bool ThroughStandardInput = false;
  if (RecordFailure(os::OpenForReading(F.Name, F.Handle, ThroughStandardInput))) return;
  F.Mode = TFileMode::Reading;
  F.AtEnd = false;
  F.Pos = 0;
  F.End = 0;
  if (ThroughStandardInput) TakeStandardInputBuffer(F);
}

void CreateForWriting(TTextFile& F) {
  if (PendingError != 0) return;
  if (RecordFailure(os::CreateForWriting(F.Name, F.Handle))) return;
  F.Mode = TFileMode::Writing;
  F.Pos = 0;
  F.End = 0;
}

void CloseFile(TTextFile& F) {
  if (PendingError != 0 || F.Mode == TFileMode::Closed) return;
  if (F.Mode == TFileMode::Writing) Flush(F);
  if (PendingError != 0) return;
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
  if (PendingError != 0) return true;
  if (!HasUnreadByte(F)) return true;
  return F.Buffer[F.Pos] == kEndOfText;
}

void ReadLine(TTextFile& F, TLine& Line) {
  ClearLine(Line);
  if (PendingError != 0) return;
  while (HasUnreadByte(F)) {
    // Copy the run up to the next byte with a meaning of its own.
    const std::uint32_t Stop = FindLineRuleByte(F, F.Pos);
    AppendToLine(Line, TPaddedBytes{{F.Buffer + F.Pos, Stop - F.Pos}});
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

void WriteBlockByBlock(TTextFile& F, const char* Data, std::size_t Size) {
  while (Size > 0 && PendingError == 0) {
    std::size_t Room = kTextBufferSize - F.Pos;
    std::size_t N = Size < Room ? Size : Room;
    std::memcpy(F.Buffer + F.Pos, Data, N);
    F.Pos += static_cast<std::uint32_t>(N);
    Data += N;
    Size -= N;
    if (F.Pos == kTextBufferSize) WriteBuffer(F);
  }
}

TWriteRun BeginWriteRun(TTextFile& F) { return {F, F.Buffer + F.Pos}; }

void WriteThroughFile(TWriteRun& Run, TPaddedBytes Bytes) {
  EndWriteRun(Run);
  WriteBlockByBlock(Run.File, Bytes.Text.data(), Bytes.Text.size());
  Run.To = Run.File.Buffer + Run.File.Pos;
}

void EndWriteRun(TWriteRun& Run) {
  if (PendingError == 0) Run.File.Pos = static_cast<std::uint32_t>(Run.To - Run.File.Buffer);
}

void WriteLineEnd(TTextFile& F) {
  static const char kLineEnd[2] = {kCarriageReturn, kLineFeed};
  Write(F, kLineEnd, sizeof kLineEnd);
}

void FlushIfCharDevice(TTextFile& F) {
  if (F.FlushEachWrite) Flush(F);
}

void Flush(TTextFile& F) {
  if (PendingError != 0 || F.Mode != TFileMode::Writing || F.Pos == 0) return;
  WriteBuffer(F);
}

void WriteOutStandardOutput() {
  if (StdOut.Mode == TFileMode::Writing && StdOut.Pos > 0)
    os::Write(StdOut.Handle, StdOut.Buffer, StdOut.Pos);
}
