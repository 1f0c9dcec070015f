#include "rearrange.h"

#include <cstdint>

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

// ExtractWord without the copy: W views the word inside the line. Numeric
// tells whether the word is a number, found on the same pass.
void CutWord(std::string_view& Line, std::string_view& W, bool& Numeric) {
  const char* P = Line.data();
  const char* End = P + Line.size();
  while (P != End && *P == kSpace) ++P;
  const char* Start = P;
  unsigned Other = 0;
  for (; P != End && *P != kSpace; ++P)
    Other |= static_cast<unsigned>(static_cast<unsigned char>(*P) - '0') > 9;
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
