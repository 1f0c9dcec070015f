#include "rearrange.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "failure_report.h"
#include "failure_sites.h"

namespace {

constexpr char kSpace = ' ';

// Eight bytes at a time: a word is a few bytes long, too short for a call
// to memchr to pay for itself, and longer than a byte loop likes.
static_assert(std::endian::native == std::endian::little, "the first byte of a load is its lowest");
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Where the first space of the 8 bytes from P is, or 8 when there is none.
std::size_t FirstSpaceOfEight(const char* P) {
  std::uint64_t Bytes;
  std::memcpy(&Bytes, P, sizeof Bytes);
  const std::uint64_t Zeroed = Bytes ^ (kEachByte * static_cast<unsigned char>(kSpace));
  // A byte that was a space is 0 now, and the subtraction borrows through
  // it: the lowest high bit set marks the first of them.
  const std::uint64_t Spaces = (Zeroed - kEachByte) & ~Zeroed & kHighBits;
  return static_cast<std::size_t>(std::countr_zero(Spaces)) / 8;
}

// Where the first space at or after Start is, or Line.size().
std::size_t FindSpace(std::string_view Line, std::size_t Start) {
  std::size_t At = Start;
  for (; Line.size() - At >= 8; At += 8) {
    const std::size_t Space = FirstSpaceOfEight(Line.data() + At);
    if (Space < 8) return At + Space;
  }
  while (At < Line.size() && Line[At] != kSpace) ++At;
  return At;
}

TPaddedBytes PaddedWord(std::string_view W) { return {W}; }

void WriteWord(TTextFile& Out, TPaddedBytes W, std::uint32_t Site) {
  Write(Out, TPaddedBytes{std::string_view(W.Text.data(), W.Text.size() + 1)});
  CheckPendingError(Site);
}

}  // namespace

void ExtractWord(std::string_view& Line, std::string_view& W) {
  std::size_t Start = 0;
  while (Start < Line.size() && Line[Start] == kSpace) ++Start;
  const std::size_t Stop = FindSpace(Line, Start);
  W = std::string_view(Line.data() + Start, Stop - Start);
  Line.remove_prefix(Stop < Line.size() ? Stop + 1 : Stop);
}

bool IsNumber(std::string_view W) {
  for (char C : W)
    if (C < '0' || C > '9') return false;
  return true;
}

std::uint64_t SpacesOf(std::uint64_t Bytes) {
  const std::uint64_t Zeroed = Bytes ^ (kEachByte * static_cast<unsigned char>(kSpace));
  return (Zeroed - kEachByte) & ~Zeroed & kHighBits;
}
std::uint64_t NonDigitsOf(std::uint64_t Bytes) {
  const std::uint64_t Offsets = Bytes ^ (kEachByte * '0');
  return (((Offsets & ~kHighBits) + kEachByte * (0x80 - 10)) | Offsets) & kHighBits;
}

// Padded: a space is found by End at the latest.
const char* ScanWord(const char* P, bool& Number) {
  for (;; P += 8) {
    std::uint64_t Bytes;
    std::memcpy(&Bytes, P, 8);
    const std::uint64_t Spaces = SpacesOf(Bytes);
    const std::uint64_t NonDigits = NonDigitsOf(Bytes);
    if (NonDigits == 0) continue;
    const std::uint64_t First = NonDigits & -NonDigits;
    if (Spaces & First) { Number = true; return P + std::countr_zero(First) / 8; }
    Number = false;
    if (Spaces) return P + std::countr_zero(Spaces) / 8;
    for (P += 8;; P += 8) {
      std::memcpy(&Bytes, P, 8);
      const std::uint64_t S = SpacesOf(Bytes);
      if (S) return P + std::countr_zero(S) / 8;
    }
  }
}

void RearrangeLine(TLine& Line, TQueue& Q, TTextFile& Out) {
  if (Line.Size == 0) return;
  std::string_view Rest = TakeOver(Q, Line).Text;
  const char* P = Rest.data();
  const char* End = P + Rest.size();
  while (P < End) {
    while (P < End && *P == kSpace) ++P;
    bool Number;
    const char* Stop = ScanWord(P, Number);
    std::string_view W(P, static_cast<std::size_t>(Stop - P));
    P = Stop < End ? Stop + 1 : Stop;
    if (Number)
      Enqueue(Q, W);
    else
      WriteWord(Out, PaddedWord(W), kSiteWriteWord);
  }
  while (!IsEmpty(Q)) {
    WriteWord(Out, HeadWord(Q), kSiteWriteNumber);
    DropHead(Q);
  }
}
