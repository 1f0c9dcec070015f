#include "rearrange.h"

#include <cstddef>
#include <cstdint>

#include "failure_report.h"
#include "failure_sites.h"

namespace {

constexpr char kSpace = ' ';

void WriteWord(TTextFile& Out, TPaddedBytes W, std::uint32_t Site) {
  Write(Out, W);
  Write(Out, &kSpace, 1);
  CheckPendingError(Site);
}

}  // namespace

void ExtractWord(std::string_view& Line, std::string_view& W) {
  std::size_t Start = 0;
  while (Start < Line.size() && Line[Start] == kSpace) ++Start;
  std::size_t Stop = Line.find(kSpace, Start);
  if (Stop == Line.npos) Stop = Line.size();
  W = Line.substr(Start, Stop - Start);
  Line.remove_prefix(Stop < Line.size() ? Stop + 1 : Stop);
}

bool IsNumber(std::string_view W) {
  for (char C : W)
    if (C < '0' || C > '9') return false;
  return true;
}

// A stable partition through the queue: every word goes in, then each one
// in turn is either written or, if it is a number, moved to the tail behind
// the words still to come, and at last the numbers are written in the order
// they went in.
void RearrangeLine(std::string& Line, TQueue& Q, TTextFile& Out) {
  if (Line.empty()) return;
  // The words are queued in place, in the bytes the queue takes over.
  std::string_view Rest = TakeOver(Q, Line);
  std::string_view W;
  std::size_t Words = 0;
  while (!Rest.empty()) {
    ExtractWord(Rest, W);
    Enqueue(Q, W);
    ++Words;
  }
  for (; Words > 0; --Words) {
    if (IsNumber(HeadWord(Q).Text)) {
      MoveHeadToTail(Q);
    } else {
      WriteWord(Out, HeadWord(Q), kSiteWriteWord);
      DropHead(Q);
    }
  }
  while (!IsEmpty(Q)) {
    WriteWord(Out, HeadWord(Q), kSiteWriteNumber);
    DropHead(Q);
  }
}
