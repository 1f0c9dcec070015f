#include "rearrange.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Values that tell the failed write apart in the failure report.
constexpr std::uint32_t kSiteWriteLeadingWord = 0x00001A14;
constexpr std::uint32_t kSiteWriteRotatedWord = 0x00001A58;
constexpr std::uint32_t kSiteWriteDrainedWord = 0x00001A9C;

constexpr char kSpace = ' ';

void WriteWord(TTextFile& Out, std::string_view W, std::uint32_t Site) {
  Write(Out, W.data(), W.size());
  Write(Out, &kSpace, 1);
  IOCheck(Site);
}

// Byte masks, eight bytes at a time: in each, the top bit of a byte is set
// exactly where the byte has the property. The loads go through memcpy, and
// the first byte in memory is the lowest one.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;
constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7F;

std::uint64_t Load8(const char* P) {
  std::uint64_t X;
  std::memcpy(&X, P, sizeof X);
  return X;
}

std::uint64_t SpaceBytes(std::uint64_t X) {
  const std::uint64_t Y = X ^ (kOnes * static_cast<unsigned char>(kSpace));
  return ~(((Y & kLows) + kLows) | Y) & kHighs;
}

std::uint64_t NonDigitBytes(std::uint64_t X) {
  const std::uint64_t Low = X & kLows;
  const std::uint64_t AtLeast0 = (Low + kOnes * (0x80 - '0')) & kHighs;
  const std::uint64_t Above9 = (Low + kOnes * (0x80 - '9' - 1)) & kHighs;
  return ~(AtLeast0 & ~Above9 & ~X) & kHighs;
}

// ExtractWord without the copy: W views the word inside the line. Numeric
// tells whether the word is a number, found on the same pass.
void CutWord(std::string_view& Line, std::string_view& W, bool& Numeric) {
  const char* P = Line.data();
  const char* End = P + Line.size();
  while (P != End && *P == kSpace) ++P;
  const char* Start = P;
  std::uint64_t Other = 0;
  for (;;) {
    if (End - P < 8) {
      for (; P != End && *P != kSpace; ++P)
        Other |= static_cast<unsigned>(static_cast<unsigned char>(*P) - '0') > 9;
      break;
    }
    const std::uint64_t X = Load8(P);
    const std::uint64_t Spaces = SpaceBytes(X);
    if (Spaces != 0) {
      // The bytes in front of the first space belong to the word.
      const int Bits = std::countr_zero(Spaces) - 7;
      Other |= NonDigitBytes(X) & ((std::uint64_t{1} << Bits) - 1);
      P += Bits / 8;
      break;
    }
    Other |= NonDigitBytes(X);
    P += 8;
  }
  W = std::string_view(Start, static_cast<std::size_t>(P - Start));
  Numeric = Other == 0;
  // The separating byte after the word goes too, when there is one.
  if (P != End) ++P;
  Line = std::string_view(P, static_cast<std::size_t>(End - P));
}

}  // namespace

void ExtractWord(std::string_view& Line, std::string& W) {
  std::string_view View;
  bool Numeric;
  CutWord(Line, View, Numeric);
  W.assign(View);
}

bool IsNumber(std::string_view W) {
  for (char C : W)
    if (C < '0' || C > '9') return false;
  return true;
}

// The words are queued and then taken out again, a number going back to the
// tail rather than out; the queue only ever moves nodes, so no word is copied
// but the once into its node. Each node's mark tells whether it is a number.
void RearrangeLine(std::string_view Line, TQueue& Q, TTextFile& Out) {
  std::string_view W;
  bool Numeric;
  while (!Line.empty()) {
    CutWord(Line, W, Numeric);
    Enqueue(Q, W, Numeric);
  }

  // Everything in front of the first number keeps its place.
  while (!IsEmpty(Q) && !Q.Head->Data.Mark) {
    WriteWord(Out, WordOf(*Q.Head), kSiteWriteLeadingWord);
    Discard(Q);
  }
  if (IsEmpty(Q)) return;

  // The first number, the marker, goes to the tail twice: the first copy
  // ends the rotation, the second heads the numbers. The rotation stops at
  // that very node, not at any word equal to the marker, so a repeat of the
  // first number is rotated like every other number.
  Requeue(Q);
  const PNode Stop = Q.Tail;
  Enqueue(Q, WordOf(*Stop), true);
  while (Q.Head != Stop) {
    if (Q.Head->Data.Mark) {
      Requeue(Q);
    } else {
      WriteWord(Out, WordOf(*Q.Head), kSiteWriteRotatedWord);
      Discard(Q);
    }
  }
  Discard(Q);

  while (!IsEmpty(Q)) {
    WriteWord(Out, WordOf(*Q.Head), kSiteWriteDrainedWord);
    Discard(Q);
  }
}
