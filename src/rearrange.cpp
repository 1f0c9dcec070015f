#include "rearrange.h"

#include <cstddef>
#include <cstdint>

#include "failure_report.h"
#include "failure_sites.h"

namespace {

constexpr char kSpace = ' ';

// Words are looked at eight bytes at a time: a word is a few bytes long, too
// short for a call to memchr to pay for itself, and longer than a byte loop
// likes.

// Marks the spaces among the eight bytes of Bytes: the high bit of each.
std::uint64_t SpacesOf(std::uint64_t Bytes) {
  const std::uint64_t Zeroed = Bytes ^ (kEachByte * static_cast<unsigned char>(kSpace));
  // A byte that was a space is 0 now, and the subtraction borrows through
  // it: the lowest mark is exact, the borrow may add others above it.
  return (Zeroed - kEachByte) & ~Zeroed & kHighBits;
}

// Marks the bytes that are not decimal digits, exactly.
std::uint64_t NonDigitsOf(std::uint64_t Bytes) {
  // The digits become 0 to 9; a byte of 10 to 127 gets its high bit from
  // the addition, which carries into no other byte, and one of 128 or more
  // has it already.
  const std::uint64_t Offsets = Bytes ^ (kEachByte * '0');
  return (((Offsets & ~kHighBits) + kEachByte * (0x80 - 10)) | Offsets) & kHighBits;
}

// Where the word from Start ends: at the first space, which the line's
// padding puts at its end at the latest. Number tells whether every byte
// before it is a digit: whether the first byte that is not a digit is that
// space.
const char* EndOfWord(const char* Start, bool& Number) {
  const char* P = Start;
  std::uint64_t NonDigits;
  while ((NonDigits = NonDigitsOf(EightBytesAt(P))) == 0) P += 8;
  const std::uint64_t Spaces = SpacesOf(EightBytesAt(P));
  const std::uint64_t FirstNonDigit = NonDigits & (~NonDigits + 1);
  Number = (Spaces & FirstNonDigit) != 0;
  if (Number) return FirstMarked(P, FirstNonDigit);
  if (Spaces != 0) return FirstMarked(P, Spaces);
  std::uint64_t More;
  do P += 8;
  while ((More = SpacesOf(EightBytesAt(P))) == 0);
  return FirstMarked(P, More);
}

// A word cut from the line has a space behind it, so the two go in one
// write. Said inline, without which GCC keeps it out of line for its two
// calls, though most of it is the padded copy.
inline void WriteWordAndSpace(TWriteRun& Run, TPaddedBytes W, std::uint32_t Site) {
  if (Write(Run, TPaddedBytes{{W.Text.data(), W.Text.size() + 1}})) CheckPendingError(Site);
}

}  // namespace

bool ExtractWord(TPaddedLine& Line, TPaddedBytes& W) {
  const char* Start = Line.Begin;
  const char* End = Line.End;
  // The byte at End is padding, and may be read.
  while (*Start == kSpace && Start < End) ++Start;
  bool Number;
  const char* Stop = EndOfWord(Start, Number);
  W = {{Start, static_cast<std::size_t>(Stop - Start)}};
  Line.Begin = Stop < End ? Stop + 1 : End;
  return Number;
}

bool IsNumber(std::string_view W) {
  for (char C : W)
    if (C < '0' || C > '9') return false;
  return true;
}

// One pass over the line: every word that is not a number is written as it
// is cut off, every number waits in the queue, and at last the numbers are
// written in the order they went in.
void RearrangeLine(TLine& Line, TQueue& Q, TTextFile& Out) {
  if (Line.Size == 0) return;
  // The words are queued in place, in the bytes the queue takes over.
  TPaddedLine Rest = TakeOver(Q, Line);
  TWriteRun Run = BeginWriteRun(Out);
  TPaddedBytes W;
  while (Rest.Begin < Rest.End) {
    if (ExtractWord(Rest, W))
      Enqueue(Q, W.Text);
    else
      WriteWordAndSpace(Run, W, kSiteWriteWord);
  }
  // The numbers were queued where they lie in the line, which the queue took
  // over, so a space follows each of them there too.
  while (!IsEmpty(Q)) {
    WriteWordAndSpace(Run, HeadWord(Q), kSiteWriteNumber);
    DropHead(Q);
  }
  EndWriteRun(Run);
}
