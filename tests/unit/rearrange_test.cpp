// Unit tests of the line rearrangement: the word split, the number test and
// the words RearrangeLine writes for a line.
#include "rearrange.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "unit_helpers.h"

namespace {

// A middle dot in the tables stands for a space and an arrow for a tab.
std::string Bytes(std::string Text) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text.compare(I, 2, "\xC2\xB7") == 0) {
      Out += ' ';
      ++I;
    } else if (Text.compare(I, 3, "\xE2\x86\x92") == 0) {
      Out += '\t';
      I += 2;
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

bool HasDigitsOnly(std::string_view W) { return W.find_first_not_of("0123456789") == W.npos; }

// The words ExtractWord cuts from Text; the number test it gives with each
// must tell digits only.
std::vector<std::string> Words(std::string_view Text) {
  const TPaddedBuffer Line = LineOf(Text);
  const char* const End = Line.Bytes.get() + Line.Size;
  TPaddedBytes Rest = BytesOf(Line);
  std::vector<std::string> Out;
  TPaddedBytes W = Padded("stale");
  while (Rest.Begin < Rest.End) {
    bool IsNumber = Out.size() % 2 == 0;  // either way: ExtractWord sets it
    ExtractWord(Rest, W, IsNumber);
    const std::string_view Word = TextOf(W);
    // The word is a view of the line's own bytes, not a copy, and a space
    // follows it there.
    EXPECT_TRUE(W.Begin >= Line.Bytes.get() && W.End <= End) << Word;
    EXPECT_EQ(W.End[0], ' ') << Word;
    EXPECT_EQ(IsNumber, HasDigitsOnly(Word)) << Word;
    // What is left is still a view of the line, its end the line's: at most
    // all of it is gone.
    EXPECT_EQ(Rest.End, End) << Word;
    EXPECT_LE(Rest.Begin, Rest.End) << Word;
    Out.emplace_back(Word);
  }
  return Out;
}

struct TSplitCase {
  const char* Line;
  std::vector<std::string> Words;
};

TEST(ExtractWord, CutsWordsAndOneSeparatorOffTheFront) {
  const TSplitCase Cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"a·b", {"a", "b"}},
      {"··a···b", {"a", "b"}},  // runs of spaces give no empty word
      {"a·", {"a"}},            // one space after the last word gives nothing
      {"a··", {"a", ""}},       // two or more give one empty word
      {"a····", {"a", ""}},
      {"···", {""}},
      {"·", {""}},
      {"a→1·b", {"a\t1", "b"}},  // only the space separates
  };
  for (const TSplitCase& C : Cases) EXPECT_EQ(Words(Bytes(C.Line)), C.Words) << C.Line;
}

// Words are looked for eight bytes at a time: a space at every place of
// such a group, and words ending at the line's end after one or more groups.
TEST(ExtractWord, FindsTheSpaceWhereverItFallsInAGroupOfEight) {
  for (std::size_t Length = 1; Length <= 25; ++Length) {
    const std::string Word(Length, 'w');
    EXPECT_EQ(Words(Word + " " + Word), (std::vector<std::string>{Word, Word})) << Length;
    EXPECT_EQ(Words("  " + Word + "   x"), (std::vector<std::string>{Word, "x"})) << Length;
    EXPECT_EQ(Words(Word + "  "), (std::vector<std::string>{Word, ""})) << Length;
  }
}

// Numbers are told eight bytes at a time as well: words of digits of every
// length up to three groups, alone, at the line's end and followed by more,
// and the same words with one byte that is not a digit at each place.
TEST(ExtractWord, TellsNumbersWhereverTheirLastDigitFalls) {
  for (std::size_t Length = 1; Length <= 25; ++Length) {
    const std::string Digits(Length, '7');
    // Words checks the number test of each word it cuts.
    EXPECT_EQ(Words(Digits), (std::vector<std::string>{Digits}));
    EXPECT_EQ(Words(Digits + " x"), (std::vector<std::string>{Digits, "x"}));
    EXPECT_EQ(Words("x " + Digits), (std::vector<std::string>{"x", Digits}));
    EXPECT_EQ(Words(Digits + "  "), (std::vector<std::string>{Digits, ""}));
    for (std::size_t At = 0; At < Length; ++At) {
      for (char Other : {'a', '/', ':', '\x80', '\t'}) {
        std::string W = Digits;
        W[At] = Other;
        EXPECT_EQ(Words(W + " 1"), (std::vector<std::string>{W, "1"})) << Length << " " << At;
      }
    }
  }
}

// The number test that ExtractWord gives with a word.
TEST(ExtractWord, TellsNumbersByDecimalDigitsOnly) {
  struct {
    const char* Word;
    bool Numeric;
  } const Cases[] = {
      {"", true},    {"0", true},     {"007", true}, {"1234567890", true}, {"-5", false},
      {"+3", false}, {"3.14", false}, {"1a", false}, {"a1", false},        {"/", false},
      {":", false},  {"\xB9", false},  // N-sign of code page 1251, not a digit
  };
  for (const auto& C : Cases) {
    const TPaddedBuffer Line = LineOf(std::string(C.Word) + "  ");  // the empty word, too
    TPaddedBytes Rest = BytesOf(Line);
    TPaddedBytes W;
    bool IsNumber = !C.Numeric;
    ExtractWord(Rest, W, IsNumber);
    EXPECT_EQ(TextOf(W), C.Word);
    EXPECT_EQ(IsNumber, C.Numeric) << C.Word;
  }
}

// Runs RearrangeLine into a real text file and gives back what it wrote.
class RearrangeLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/numtail-rearrange.XXXXXX";
    int Fd = mkstemp(Template);
    ASSERT_GE(Fd, 0);
    close(Fd);
    Path = Template;
  }
  void TearDown() override { unlink(Path.c_str()); }

  std::string Rearranged(std::string_view Text) {
    TPaddedBuffer Line = LineOf(Text);
    TTextFile Out;
    InitTextFile(Out, Path.c_str());
    CreateForWriting(Out);
    TQueue Q{};
    InitQueue(Q);
    RearrangeLine(Line, Q, Out);
    EXPECT_EQ(Line.Size, 0u) << "the split consumes the line";
    EXPECT_TRUE(IsEmpty(Q)) << "the queue must be empty when a line is done";
    CloseFile(Out);
    EXPECT_EQ(PendingError(), 0u);
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }

  std::string Path;
};

TEST_F(RearrangeLineTest, NonNumbersThenNumbersEachInOrder) {
  struct {
    const char* Line;
    const char* Written;
  } const Cases[] = {
      {"a·1·b·2·c", "a·b·c·1·2·"},
      {"12·34", "12·34·"},
      {"abc·def", "abc·def·"},
      {"", ""},
      {"···", "·"},  // one empty word, itself a number
      {"··a···b", "a·b·"},
      {"a·1·", "a·1·"},
      {"a·1··", "a·1··"},  // the empty word moves with the numbers
      {"a·b··", "a·b··"},
      {"-5·+3·3.14·007", "-5·+3·3.14·007·"},
      {"x·0·y·007·z", "x·y·z·0·007·"},
      {"5", "5·"},
      {"a→1·b", "a→1·b·"},
      {"1··a", "a·1·"},
      // The first number occurring again later is a number like any other:
      // it keeps its place among the numbers.
      {"1·a·1·2·b", "a·b·1·1·2·"},
      {"1·2·a·1·b·3", "a·b·1·2·1·3·"},
      {"x·1·2·y·1·z·3·w", "x·y·z·w·1·2·1·3·"},
      {"7·7·7", "7·7·7·"},
      {"a·1·b·1··", "a·b·1·1··"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Rearranged(Bytes(C.Line)), Bytes(C.Written)) << C.Line;
}

TEST_F(RearrangeLineTest, HighBytesAndControlBytesAreWordBytes) {
  const std::string Line = std::string("\xFF\x80 12 \x01\x00z", 9) + " 3";
  EXPECT_EQ(Rearranged(Line), std::string("\xFF\x80 \x01\x00z 12 3 ", 12));
}

// Numbers too long for the queue's packed place of a word, beside short
// ones, keep their bytes and their order.
TEST_F(RearrangeLineTest, LongNumbersComeOutWhole) {
  const std::string Long1(70000, '1'), Long2(65535, '2'), Edge(65534, '3');
  EXPECT_EQ(Rearranged(Long1 + " a " + Edge + " 4 " + Long2 + " b"),
            "a b " + Long1 + " " + Edge + " 4 " + Long2 + " ");
}

TEST_F(RearrangeLineTest, ALongLineComesOutWhole) {
  std::string Line, Words, Numbers;
  for (int I = 0; I < 20000; ++I) {
    std::string W = std::to_string(I);
    if (I % 3 != 0) W.insert(0, 1, 'w');
    Line += W + " ";
    (I % 3 == 0 ? Numbers : Words) += W + " ";
  }
  EXPECT_EQ(Rearranged(Line), Words + Numbers);
}

}  // namespace
