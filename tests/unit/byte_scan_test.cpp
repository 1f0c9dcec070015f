// Unit tests of the searches for the first byte of a kind.
#include "byte_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "padded_bytes.h"

namespace {

using TFind = const char* (*)(const char*, const char*);

struct TKind {
  const char* Name;
  TFind Find;
  std::string Hits;    // bytes of the kind
  std::string Misses;  // bytes next to them that are not
};

// Each search against every byte of its kind and the bytes around them
// that are not, at every place of a search of up to three groups of eight,
// with nothing of the kind before it; and bytes of the kind behind the end,
// in the padding, right behind it or a few bytes on, which do not count.
TEST(ByteScan, FindsTheFirstByteOfItsKindAndNothingPastTheEnd) {
  const TKind Kinds[] = {
      {"line rule", FindLineRuleByte, std::string("\n\r\x1A"),
       std::string("\t\x0B\x0C\x0E\x19\x1B\x1F \x80\xFF\x8A\x8D\x9A", 14) + std::string(1, '\0')},
  };
  for (const TKind& K : Kinds) {
    for (char Miss : K.Misses) {
      for (char Hit : K.Hits) {
        for (std::size_t Length = 0; Length <= 24; ++Length) {
          std::string Bytes(Length, Miss);
          Bytes += std::string(kPadding, Hit);
          const char* Begin = Bytes.data();
          const char* End = Begin + Length;
          EXPECT_EQ(K.Find(Begin, End), End) << K.Name << " " << Length;
          std::string Later = Bytes;
          Later.replace(Length, 3, 3, Miss);
          EXPECT_EQ(K.Find(Later.data(), Later.data() + Length) - Later.data(),
                    static_cast<std::ptrdiff_t>(Length))
              << K.Name << " " << Length << ", the padding's fourth byte of the kind";
          for (std::size_t At = 0; At < Length; ++At) {
            std::string With = Bytes;
            With[At] = Hit;
            // A second one behind the first, as a borrow might mark.
            if (At + 1 < Length) With[At + 1] = Hit;
            EXPECT_EQ(K.Find(With.data(), With.data() + Length) - With.data(),
                      static_cast<std::ptrdiff_t>(At))
                << K.Name << " " << static_cast<int>(Hit) << " among " << static_cast<int>(Miss)
                << " at " << At << " of " << Length;
          }
        }
      }
    }
  }
}

// A search that starts inside a group of eight, and one that starts at
// its end, as the line reader's searches after a byte it has passed over.
TEST(ByteScan, StartsAnywhereInTheBytes) {
  std::string Bytes = "ab\tcd\te\nfgh" + std::string(kPadding, '\n');
  const char* B = Bytes.data();
  EXPECT_EQ(FindLineRuleByte(B, B + 11) - B, 7);
  EXPECT_EQ(FindLineRuleByte(B + 3, B + 11) - B, 7);
  EXPECT_EQ(FindLineRuleByte(B + 8, B + 11) - B, 11);
  EXPECT_EQ(FindLineRuleByte(B + 11, B + 11) - B, 11);
  std::string Word = "12345678901x3 " + std::string(kPadding, ' ');
  const char* W = Word.data();
  bool Number = true;
  EXPECT_EQ(FindEndOfWord(W + 5, Number) - W, 13);
  EXPECT_FALSE(Number);
  EXPECT_EQ(FindEndOfWord(W + 12, Number) - W, 13);
  EXPECT_TRUE(Number);
}

// A word's end is its first space, wherever it falls in a group of eight,
// and the word is a number when every byte before it is a digit: words of
// digits of up to three groups, and the same words with one byte of
// another kind at each place (bytes next to the digits and to the space in
// value, the byte a borrow from a space would mark), with such bytes and
// digits behind the space, which do not count.
TEST(ByteScan, FindsTheEndOfAWordAndTellsWhetherItIsANumber) {
  const std::string Others("/:a!\x1F\x00\t\x7F\x80\x8A\xA0\xB9\xFF", 13);
  for (std::size_t Length = 0; Length <= 24; ++Length) {
    for (std::size_t At = 0; At <= Length; ++At) {
      for (char Other : Others) {
        // At == Length: the digits alone.
        std::string Word(Length, '7');
        if (At < Length) Word[At] = Other;
        const std::string Bytes = Word + " " + Other + "7 " + std::string(kPadding, ' ');
        bool Number = At < Length;
        EXPECT_EQ(FindEndOfWord(Bytes.data(), Number) - Bytes.data(),
                  static_cast<std::ptrdiff_t>(Length))
            << static_cast<int>(Other) << " at " << At << " of " << Length;
        EXPECT_EQ(Number, At == Length)
            << static_cast<int>(Other) << " at " << At << " of " << Length;
      }
    }
  }
}

}  // namespace
