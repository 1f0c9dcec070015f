#include "textfile.h"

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

// The first CR or byte 26 from Pos on. CR and byte 26 are rare, so this is
// looked for once a buffer and once after each of them, not once a line.
void FindNextCrOrEndOfText(TTextFile& F) {
  const char* P = F.Buffer + F.Pos;
  const char* Stop = F.Buffer + F.End;
  for (char Byte : {kCarriageReturn, kEndOfText})
    if (const void* Hit = std::memchr(P, Byte, static_cast<std::size_t>(Stop - P)))
      Stop = static_cast<const char*>(Hit);
  F.NextCrOrEndOfText = static_cast<std::uint32_t>(Stop - F.Buffer);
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
  FindNextCrOrEndOfText(F);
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
  FindNextCrOrEndOfText(F);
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

void ReadLine(TTextFile& F, std::string& Line) {
  Line.clear();
  if (PendingError != 0) return;
  while (HasUnreadByte(F)) {
    // Copy the run up to the next byte with a meaning of its own.
    const char* Begin = F.Buffer + F.Pos;
    const char* Stop = F.Buffer + F.NextCrOrEndOfText;
    const void* Lf = std::memchr(Begin, kLineFeed, static_cast<std::size_t>(Stop - Begin));
    const char* P = Lf != nullptr ? static_cast<const char*>(Lf) : Stop;
    Line.append(Begin, P);
    F.Pos = static_cast<std::uint32_t>(P - F.Buffer);
    if (F.Pos == F.End) continue;
    if (*P == kLineFeed) {
      ++F.Pos;
      return;
    }
    if (*P == kCarriageReturn) {
      ++F.Pos;
      FindNextCrOrEndOfText(F);
    } else {
      // Byte 26 stays unread, so AtEndOfText reports the end from here on.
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
