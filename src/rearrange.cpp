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

// Every word is written with the space its node keeps after it.
void WriteWord(TTextFile& Out, const TNode& Node, std::uint32_t Site) {
  const std::size_t Size = Node.Data.Size + 1;
  if (Size <= kCopySlack)
    WriteShort(Out, WordBytes(Node), Size);
  else
    Write(Out, WordBytes(Node), Size);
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

// The bits below the first set one; all of them when none is set.
std::uint64_t Below(std::uint64_t Mask) { return (Mask & -Mask) - 1; }

// ExtractWord on a line that ends in spaces that are not its own: [P, End)
// is the line and the bytes from End on are spaces, so no scan needs to look
// out for the end. W views the word inside the line; Numeric tells whether
// it is a number, found on the same pass. Sixteen bytes are judged at once,
// which is all of most words.
void CutWord(const char*& P, const char* End, std::string_view& W, bool& Numeric) {
  while (*P == kSpace && P != End) ++P;
  const char* Start = P;
  std::uint64_t Other = 0;
  for (;;) {
    const std::uint64_t Low = Load8(P);
    const std::uint64_t High = Load8(P + 8);
    const std::uint64_t LowSpaces = SpaceBytes(Low);
    const std::uint64_t HighSpaces = SpaceBytes(High);
    if ((LowSpaces | HighSpaces) != 0) {
      // The bytes in front of the first space belong to the word.
      const std::uint64_t LowWord = Below(LowSpaces);
      const std::uint64_t HighWord = LowSpaces != 0 ? 0 : Below(HighSpaces);
      Other |= (NonDigitBytes(Low) & LowWord) | (NonDigitBytes(High) & HighWord);
      P += LowSpaces != 0 ? std::countr_zero(LowSpaces) / 8 : 8 + std::countr_zero(HighSpaces) / 8;
      break;
    }
    Other |= NonDigitBytes(Low) | NonDigitBytes(High);
    P += 16;
  }
  W = std::string_view(Start, static_cast<std::size_t>(P - Start));
  Numeric = Other == 0;
  // The separating byte after the word goes too, when there is one.
  if (P != End) ++P;
}

}  // namespace

void ExtractWord(std::string_view& Line, std::string& W) {
  std::size_t Start = 0;
  while (Start < Line.size() && Line[Start] == kSpace) ++Start;
  std::size_t Stop = Start;
  while (Stop < Line.size() && Line[Stop] != kSpace) ++Stop;
  W.assign(Line.substr(Start, Stop - Start));
  Line.remove_prefix(Stop < Line.size() ? Stop + 1 : Stop);
}

bool IsNumber(std::string_view W) {
  for (char C : W)
    if (C < '0' || C > '9') return false;
  return true;
}

// The words are queued and then taken out again, a number going back to the
// tail rather than out; the queue only ever moves nodes, so no word is copied
// but the once into its node. Each node's mark tells whether it is a number.
void RearrangeLine(std::string& Line, TQueue& Queue, TTextFile& Out) {
  // Worked on as a local, the queue's ends stay in registers: the caller's
  // record could be any of the bytes the copies below write.
  TQueue Q = Queue;
  const std::size_t Size = Line.size();
  Line.append(kCopySlack, kSpace);
  const char* P = Line.data();
  const char* End = P + Size;
  std::string_view W;
  bool Numeric;
  while (P != End) {
    CutWord(P, End, W, Numeric);
    EnqueueFromLine(Q, W, Numeric);
  }
  Line.resize(Size);

  // Everything in front of the first number keeps its place.
  while (!IsEmpty(Q) && !Q.Head->Data.Mark) {
    WriteWord(Out, *Q.Head, kSiteWriteLeadingWord);
    Discard(Q);
  }
  if (IsEmpty(Q)) {
    Queue = Q;
    return;
  }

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
      WriteWord(Out, *Q.Head, kSiteWriteRotatedWord);
      Discard(Q);
    }
  }
  Discard(Q);

  while (!IsEmpty(Q)) {
    WriteWord(Out, *Q.Head, kSiteWriteDrainedWord);
    Discard(Q);
  }
  Queue = Q;
}
