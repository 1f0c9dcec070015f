// Cutting a line into words and writing them with the numbers moved to the
// end, the numbers waiting in the queue meanwhile.
#include "rearrange.h"

#include <cstddef>
#include <cstdint>

#include "byte_scan.h"
#include "failure_report.h"
#include "failure_sites.h"

namespace {

// A word cut from the line has a space behind it, so the two go in one
// write; its failure code is tested when the write went to the system.
void WriteWordAndSpace(TWriteRun& Run, TPaddedBytes W, std::uint32_t Site) {
  if (AddToWriteRun(Run, TPaddedBytes{{W.Text.data(), W.Text.size() + 1}})) CheckPendingError(Site);
}

}  // namespace

bool ExtractWord(TPaddedLine& Line, TPaddedBytes& W) {
  const char* Start = Line.Begin;
  const char* End = Line.End;
  while (Start < End && *Start == kSpace) ++Start;
  // The line's padding puts a space behind its last word.
  bool Number;
  const char* Stop = FindEndOfWord(Start, Number);
  W = {{Start, static_cast<std::size_t>(Stop - Start)}};
  Line.Begin = Stop < End ? Stop + 1 : End;
  return Number;
}

bool IsNumber(TPaddedBytes W) {
  const char* End = W.Text.data() + W.Text.size();
  return FindNonDigit(W.Text.data(), End) == End;
}

// One pass over the line: every word that is not a number is written as it
// is cut off, every number waits in the queue, and at last the numbers are
// written in the order they went in.
void RearrangeLine(TLine& Line, TQueue& Q, TTextFile& Out) {
  if (Line.Size == 0) return;
  // The words are queued where they lie, in the bytes the queue is handed.
  TPaddedLine Rest = HandLineToQueue(Line);
  TWriteRun Run = BeginWriteRun(Out);
  TPaddedBytes W;
  while (Rest.Begin < Rest.End) {
    if (ExtractWord(Rest, W))
      Enqueue(Q, W.Text);
    else
      WriteWordAndSpace(Run, W, kSiteWriteWord);
  }
  // A space follows each number where it lies in the line, which the queue
  // holds now.
  while (!IsEmpty(Q)) {
    WriteWordAndSpace(Run, HeadWord(Q), kSiteWriteNumber);
    DropHead(Q);
  }
  EndWriteRun(Run);
}
