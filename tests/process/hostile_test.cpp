// Hostile inputs: every byte value, the end-of-text byte and CR where the
// 128-byte reads meet, a 100 MB line, a million empty lines, names at and
// past the length limit, names with blanks or NUL. Each
// expectation is written out here from the rules of the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

std::string Byte(int B) { return std::string(1, static_cast<char>(B)); }

bool IsLineByte(int B) { return B == 10 || B == 13 || B == 26; }

TEST(HostileBytes, EveryByteValuePassesUnchanged) {
  std::vector<TPassCase> Cases;
  // Each byte alone on a line: a digit is a number, a space an empty word
  // (a lone space), anything else a word.
  TPassCase Alone{"each byte alone", "", ""};
  // Each byte in front of a letter: never a number; a space is skipped.
  TPassCase Front{"each byte before x", "", ""};
  // All of them in one word, digits included: not a number.
  std::string Word;
  for (int B = 0; B < 256; ++B) {
    if (IsLineByte(B)) continue;
    Alone.Input += Byte(B) + "\n";
    Alone.Output += (B == ' ' ? " " : Byte(B) + " ") + kCrLf;
    Front.Input += Byte(B) + "x\r\n";
    Front.Output += (B == ' ' ? "x " : Byte(B) + "x ") + kCrLf;
    if (B != ' ') Word += Byte(B);
  }
  Cases.push_back(Alone);
  Cases.push_back(Front);
  Cases.push_back({"one word of every byte", "7 " + Word + " 8\n", Word + " 7 8 " + kCrLf});
  Cases.push_back({"NUL and tab inside words", std::string("a\0b 1\t2 3", 9) + "\n",
                   std::string("a\0b 1\t2 3 ", 10) + kCrLf});
  Cases.push_back({"CR inside a line vanishes", "a\rb 1\r\r\n", "ab 1 " + kCrLf});
  for (const TPassCase& C : Cases) ExpectPass(C);
}

TEST(HostileBytes, EndOfTextByte) {
  const std::string X127(127, 'x'), X128(128, 'x');
  const TPassCase Cases[] = {
      {"first byte of the file",
       "\x1A"
       "a 1\nb\n",
       ""},
      {"at a line start",
       "a 1\n\x1A"
       "b 2\nc\n",
       "a 1 " + kCrLf},
      {"inside a line", "a 1\nb\x1A 2 c\nd 3\n", "a 1 " + kCrLf + "b " + kCrLf},
      {"after a CR",
       "a\r\x1A"
       "b\nc\n",
       "a " + kCrLf},
      {"at offset 127 inside a line",
       X127 + "\x1A"
              "y 1\nz\n",
       X127 + " " + kCrLf},
      {"at offset 128 inside a line",
       X128 + "\x1A"
              "y 1\nz\n",
       X128 + " " + kCrLf},
      {"at offset 128, a line start",
       X127 + "\n\x1A"
              "z\n",
       X127 + " " + kCrLf},
      {"at offset 129 inside a line",
       X128 + "y\x1A"
              "1\nz\n",
       X128 + "y " + kCrLf},
  };
  for (const TPassCase& C : Cases) ExpectPass(C);
}

TEST(HostileBytes, CarriageReturnAtTheReadBoundary) {
  const std::string A127(127, 'a'), A128(128, 'a');
  const TPassCase Cases[] = {
      {"CR LF split over two reads", A127 + "\r\nb 1\r\n", A127 + " " + kCrLf + "b 1 " + kCrLf},
      {"CR LF at the start of a read", A128 + "\r\nb 1\r\n", A128 + " " + kCrLf + "b 1 " + kCrLf},
      {"lone CR at 127", A127 + "\rc 1\n", A127 + "c 1 " + kCrLf},
      {"lone CR at 128", A128 + "\rc 1\n", A128 + "c 1 " + kCrLf},
      {"lone CR after the last line end", "a\n\r", "a " + kCrLf + kCrLf},
  };
  for (const TPassCase& C : Cases) ExpectPass(C);
}

// A 100 MB line without a line end: fifty words and fifty numbers of 1 MB,
// alternating. Written and checked a word at a time.
TEST(HostileSizes, HundredMegabyteLine) {
  constexpr int kWords = 100;
  constexpr std::size_t kWordSize = 1 << 20;
  auto WordAt = [](int I) {
    return std::string(kWordSize, static_cast<char>(I % 2 == 0 ? 'a' + I / 2 % 26 : '0' + I % 10));
  };
  TTempDir D;
  {
    std::ofstream In(D.Path("in.txt"), std::ios::binary);
    for (int I = 0; I < kWords; ++I) In << (I > 0 ? " " : "") << WordAt(I);
    ASSERT_TRUE(In.good());
  }
  TRunResult R = RunNumtail(D.Dir, {.Stdin = "in.txt\n", .TimeoutSeconds = 120});
  ExpectNormalEnd(R);
  std::ifstream Out(D.Path("output.txt"), std::ios::binary);
  std::string Got(kWordSize + 1, '\0');
  // The words first, then the numbers, each with its space.
  for (int Pass = 0; Pass < 2; ++Pass)
    for (int I = Pass; I < kWords; I += 2) {
      Out.read(Got.data(), static_cast<std::streamsize>(Got.size()));
      ASSERT_TRUE(Got == WordAt(I) + " ") << "word " << I;
    }
  std::string Rest((std::istreambuf_iterator<char>(Out)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Rest, kCrLf);
  struct stat St;
  ASSERT_EQ(stat(D.Path("in.txt").c_str(), &St), 0);
  EXPECT_EQ(St.st_size, kWords * static_cast<off_t>(kWordSize) + kWords - 1);
}

TEST(HostileSizes, MillionEmptyLines) {
  std::string Input, Output;
  for (int I = 0; I < 1000000; ++I) {
    Input += I % 2 == 0 ? "\n" : "\r\n";
    Output += kCrLf;
  }
  ExpectPass({"a million empty lines", Input, Output});
}

// The typed name is taken as it is: no blank trimmed, NUL or an overlong
// name refused as missing, CR dropped as on every line. A symbolic link
// stands for what it names: a directory or nothing is missing.
TEST(HostileNames, NameAsTyped) {
  // A path of 257 bytes: 200 + "/" + 56.
  const std::string Dir(200, 'd'), Path257 = Dir + "/" + std::string(56, 'f');
  ASSERT_EQ(Path257.size(), 257u);
  struct TCase {
    const char* Name;
    std::string Typed;
    bool Accepted;
  };
  const TCase Cases[] = {
      {"259 bytes", "./" + Path257, true},
      {"260 bytes", ".//" + Path257, false},
      {"a trailing blank", "in.txt ", false},
      {"a leading blank", " in.txt", false},
      {"a file whose name ends in a blank", "blank.txt ", true},
      {"NUL at the end", std::string("in.txt\0", 7), false},
      {"NUL inside", std::string("in.txt\0junk", 11), false},
      {"NUL alone", std::string("\0", 1), false},
      {"a directory", ".", false},
      {"a link to a directory", "dirlink", false},
      {"a link to nothing", "dangling", false},
      {"a link to a file", "filelink", true},
      {"CR LF line end", "in.txt\r", true},
      {"end of text after the name",
       "in.txt\x1A"
       "junk",
       true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempDir D;
    ASSERT_EQ(mkdir(D.Path(Dir).c_str(), 0755), 0);
    for (const std::string& File : {std::string("in.txt"), std::string("blank.txt "), Path257})
      D.Put(File, "a 1 b\n");
    // The existence test follows links, as the open does.
    ASSERT_EQ(symlink(Dir.c_str(), D.Path("dirlink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", D.Path("dangling").c_str()), 0);
    ASSERT_EQ(symlink("in.txt", D.Path("filelink").c_str()), 0);
    D.Put("output.txt", "keep\r\n");
    TRunResult R = RunNumtail(D.Dir, {.Stdin = C.Typed + "\n"});
    ExpectNormalEnd(R, C.Accepted ? kPrompt + kPassBegins : kPrompt + kNoSuchFile + kCrLf);
    EXPECT_EQ(D.Get("output.txt"), C.Accepted ? "a b 1 " + kCrLf : "keep\r\n");
  }
}

}  // namespace
