// The searches for the first byte of a kind: a word's end and its digits
// eight bytes at a time, the line rule bytes one by one.
#include "byte_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "padded_bytes.h"

namespace {

// A test of each of eight bytes leaves its mark in the byte's high bit, and
// the first byte of the eight is the lowest.
static_assert(std::endian::native == std::endian::little, "the first byte of a load is its lowest");
static_assert(kPadding >= 7, "a load from the last byte searched stays in the padding");
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

std::uint64_t EightBytesAt(const char* P) {
  std::uint64_t Bytes;
  std::memcpy(&Bytes, P, sizeof Bytes);
  return Bytes;
}

// Each marks the bytes of its kind among eight. Only the lowest mark needs
// to be exact: the first byte of the kind is all a search wants.

std::uint64_t Spaces(std::uint64_t Bytes) {
  // A byte that was a space is 0 now, and the subtraction borrows through
  // it: the borrow may add marks above the lowest.
  const std::uint64_t Zeroed = Bytes ^ (kEachByte * static_cast<unsigned char>(kSpace));
  return (Zeroed - kEachByte) & ~Zeroed & kHighBits;
}

std::uint64_t NonDigits(std::uint64_t Bytes) {
  // The digits become 0 to 9; a byte of 10 to 127 gets its high bit from
  // the addition, which carries into no other byte, and one of 128 or more
  // has it already. Exact.
  const std::uint64_t Offsets = Bytes ^ (kEachByte * '0');
  return (((Offsets & ~kHighBits) + kEachByte * (0x80 - 10)) | Offsets) & kHighBits;
}

// The first of the eight bytes from P that Marks marks; Marks marks one.
const char* FirstMarked(const char* P, std::uint64_t Marks) {
  return P + std::countr_zero(Marks) / 8;
}

}  // namespace

const char* FindLineRuleByte(const char* From, const char* End) {
  for (const char* P = From; P < End; ++P) {
    switch (*P) {
      case kLineFeed:
      case kCarriageReturn:
      case kEndOfText:
        return P;
    }
  }
  return End;
}

const char* FindEndOfWord(const char* From, bool& Number) {
  const char* P = From;
  std::uint64_t NonDigitMarks;
  while ((NonDigitMarks = NonDigits(EightBytesAt(P))) == 0) P += 8;
  // The first byte that is not a digit is among these eight. A space is not
  // a digit, so no space comes before it: the word is a number when it is a
  // space, and otherwise ends at the first space after it.
  const std::uint64_t FirstNonDigit = NonDigitMarks & (~NonDigitMarks + 1);
  std::uint64_t SpaceMarks = Spaces(EightBytesAt(P));
  Number = (SpaceMarks & FirstNonDigit) != 0;
  if (Number) return FirstMarked(P, FirstNonDigit);
  while (SpaceMarks == 0) SpaceMarks = Spaces(EightBytesAt(P += 8));
  return FirstMarked(P, SpaceMarks);
}
