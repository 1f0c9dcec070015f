// Cutting a line into words and writing them with the numbers moved to the
// end, the numbers waiting in the queue meanwhile.
#include "rearrange.h"

#include <cstdint>

#include "byte_scan.h"
#include "failure_report.h"
#include "failure_sites.h"

namespace {

// The failure code is tested when the write went to the system.
void WriteWordOrFail(TTextFile& Out, TPaddedBytes W, std::uint32_t Site) {
  if (WriteWord(Out, W)) FailOnPendingError(Site);
}

}  // namespace

void ExtractWord(TPaddedBytes& Line, TPaddedBytes& W, bool& IsNumber) {
  const char* Start = Line.Begin;
  while (Start < Line.End && *Start == kSpace) ++Start;
  // The line's padding puts a space behind its last word.
  const char* Stop = FindEndOfWord(Start, IsNumber);
  W = {Start, Stop};
  Line.Begin = Stop < Line.End ? Stop + 1 : Line.End;
}

// One pass over the line: every word that is not a number is written as it
// is cut off, every number waits in the queue, and at last the numbers are
// written in the order they went in.
void RearrangeLine(TPaddedBuffer& Line, TQueue& Q, TTextFile& Out) {
  if (Line.Size == 0) return;
  // The words are queued where they lie, in the bytes the queue is handed.
  TPaddedBytes Rest = HandLineToQueue(Line);
  TPaddedBytes W;
  bool IsNumber;
  while (Rest.Begin < Rest.End) {
    ExtractWord(Rest, W, IsNumber);
    if (IsNumber)
      Enqueue(Q, W);
    else
      WriteWordOrFail(Out, W, kSiteWriteWord);
  }
  while (!IsEmpty(Q)) {
    Dequeue(Q, W);
    WriteWordOrFail(Out, W, kSiteWriteNumber);
  }
}
