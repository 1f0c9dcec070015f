// Fuzz target for the line rearrangement: the input is one line. The words
// ExtractWord cuts, its number test and the bytes RearrangeLine writes are
// checked against a model of the rules written apart from the code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/unit/unit_helpers.h"
#include "UQueue.h"
#include "fake_os.h"
#include "rearrange.h"
#include "textfile.h"

namespace {

// The words of Line: the runs of non-space bytes, and after them one empty
// word when the line ends in two or more spaces or holds only spaces.
std::vector<std::string> ModelWords(const std::string& Line) {
  std::vector<std::string> Words;
  std::string Word;
  for (char C : Line) {
    if (C != ' ') {
      Word += C;
    } else if (!Word.empty()) {
      Words.push_back(Word);
      Word.clear();
    }
  }
  if (!Word.empty()) Words.push_back(Word);
  std::size_t Trailing = 0;
  while (Trailing < Line.size() && Line[Line.size() - 1 - Trailing] == ' ') ++Trailing;
  if (!Line.empty() && (Trailing == Line.size() || Trailing >= 2)) Words.emplace_back();
  return Words;
}

bool ModelIsNumber(const std::string& W) {
  return W.find_first_not_of("0123456789") == std::string::npos;
}

std::string Join(const std::vector<std::string>& Words) {
  std::string Out;
  for (const std::string& W : Words) Out += "[" + W + "]";
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  ResetFakeOs();
  ForgetPendingError();
  std::string Line(reinterpret_cast<const char*>(Data), Size);
  const std::vector<std::string> Words = ModelWords(Line);

  // The line as the line reader leaves it, its padding behind it.
  TPaddedBuffer Padded = LineOf(Line);
  const char* const End = Padded.Bytes.get() + Padded.Size;
  std::vector<std::string> Cut;
  TPaddedBytes Rest = BytesOf(Padded);
  TPaddedBytes W = BytesOf(Padded);
  while (Rest.Begin < Rest.End) {
    const char* Before = Rest.Begin;
    bool IsNumber = Cut.size() % 2 == 0;  // either way: ExtractWord sets it
    ExtractWord(Rest, W, IsNumber);
    const std::string Word(TextOf(W));
    if (Rest.Begin <= Before) FuzzFail("ExtractWord left the line as long", "", Word);
    if (Rest.End != End || Rest.Begin > End)
      FuzzFail("ExtractWord moved past the line's end", "", Word);
    if (W.Begin < Padded.Bytes.get() || W.End > End)
      FuzzFail("ExtractWord gave a word outside the line", "", Word);
    if (W.End[0] != ' ') FuzzFail("the byte behind a word", "a space", Word);
    if (IsNumber != ModelIsNumber(Word))
      FuzzFail("ExtractWord's number test", ModelIsNumber(Word) ? "number" : "not a number", Word);
    Cut.push_back(Word);
  }
  if (Cut != Words) FuzzFail("words cut from the line", Join(Words), Join(Cut));
  for (const std::string& Word : Words) {
    // The word alone on a line, with two spaces behind it so that the
    // empty word is one too.
    const TPaddedBuffer Alone = LineOf(Word + "  ");
    TPaddedBytes AloneRest = BytesOf(Alone);
    bool IsNumber = !ModelIsNumber(Word);
    ExtractWord(AloneRest, W, IsNumber);
    if (TextOf(W) != Word) FuzzFail("the word alone", Word, std::string(TextOf(W)));
    if (IsNumber != ModelIsNumber(Word))
      FuzzFail("the number test of a word alone", ModelIsNumber(Word) ? "number" : "not a number",
               Word);
  }

  std::string Expected;
  for (const std::string& Word : Words)
    if (!ModelIsNumber(Word)) Expected += Word + " ";
  for (const std::string& Word : Words)
    if (ModelIsNumber(Word)) Expected += Word + " ";

  TTextFile Out;
  InitTextFile(Out, "output.txt");
  CreateForWriting(Out);
  TQueue Q;
  InitQueue(Q);
  RearrangeLine(Padded, Q, Out);
  if (!IsEmpty(Q)) FuzzFail("queue after the line", "empty", "not empty");
  CloseFile(Out);
  if (const os::TError Code = PendingError(); Code != 0)
    FuzzFail("failure code", "0", std::to_string(Code));
  if (FakeOs.Output != Expected) FuzzFail("bytes written for the line", Expected, FakeOs.Output);
  return 0;
}
