#include "rearrange.h"

#include <cstdint>

namespace {

// Values that tell the failed write apart in the failure report.
constexpr std::uint32_t kSiteWriteLeadingWord = 0x00001A14;
constexpr std::uint32_t kSiteWriteRotatedWord = 0x00001A58;
constexpr std::uint32_t kSiteWriteDrainedWord = 0x00001A9C;

constexpr char kSpace = ' ';

void WriteWord(TTextFile& Out, const std::string& W, std::uint32_t Site) {
  Write(Out, W);
  Write(Out, &kSpace, 1);
  IOCheck(Site);
}

}  // namespace

void ExtractWord(std::string_view& Line, std::string& W) {
  std::size_t I = 0;
  const std::size_t N = Line.size();
  while (I < N && Line[I] == kSpace) ++I;
  const std::size_t Start = I;
  while (I < N && Line[I] != kSpace) ++I;
  W.assign(Line.data() + Start, I - Start);
  // The separating byte after the word goes too, when there is one.
  Line.remove_prefix(I < N ? I + 1 : N);
}

bool IsNumber(const std::string& W) {
  for (char C : W)
    if (C < '0' || C > '9') return false;
  return true;
}

void RearrangeLine(std::string_view Line, TQueue& Q, TTextFile& Out) {
  std::string W;
  while (!Line.empty()) {
    ExtractWord(Line, W);
    Enqueue(Q, W);
  }

  // Everything in front of the first number keeps its place.
  bool Found = false;
  while (!IsEmpty(Q) && !Found) {
    Dequeue(Q, W);
    if (IsNumber(W))
      Found = true;
    else
      WriteWord(Out, W, kSiteWriteLeadingWord);
  }
  if (!Found) return;

  // The first number, the marker, goes to the tail twice: the first copy
  // ends the rotation, the second heads the numbers. The rotation stops at
  // that very node, not at any word equal to the marker, so a repeat of the
  // first number is rotated like every other number.
  Enqueue(Q, W);
  const PNode Stop = Q.Tail;
  Enqueue(Q, W);
  while (Q.Head != Stop) {
    Dequeue(Q, W);
    if (IsNumber(W))
      Enqueue(Q, W);
    else
      WriteWord(Out, W, kSiteWriteRotatedWord);
  }
  Dequeue(Q, W);

  while (!IsEmpty(Q)) {
    Dequeue(Q, W);
    WriteWord(Out, W, kSiteWriteDrainedWord);
  }
}
