// The program as a user meets it: the dialogue on standard output, the
// report on standard error, the exit status and "output.txt".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "harness.h"

namespace {

// Ends in CR LF and holds no number to move, so any rewrite, truncation or append shows up as a
// byte difference.
const std::string kUntouched = "an earlier output.txt, which a refusal must not touch\r\n";

struct TRefusalCase {
  const char* What;
  std::string Typed;  // standard input
  // Points at one of the harness's reply constants, which it does not own; the line end is added
  // where the reply is compared.
  const std::string* Reply;
};

// Both replies end the run with status 0 and nothing on standard error, so a refused name counts
// as a normal end, not a failure report.
TEST(Refusal, EmptyOrMissingNamesAreRefusedAndTouchNothing) {
  const std::string Long260(260, 'n');
  // data.txt exists in every case, so a name cut at its NUL would be found and the pass would run.
  // The explicit length 10 (8 + NUL + 1) keeps the bytes after the NUL in the string. The Ctrl+Z
  // literal is split because "d" and "a" are hex digits and would join the escape.
  const TRefusalCase Cases[] = {
      {"standard input at its end", "", &kEmptyName},
      {"an empty line", "\n", &kEmptyName},
      {"an empty line with CR LF", "\r\n", &kEmptyName},
      {"Ctrl+Z at the start of the line",
       "\x1A"
       "data.txt\r\n",
       &kEmptyName},
      {"a name that leads nowhere", "missing.txt\n", &kNoSuchFile},
      {"a directory", "subdir\n", &kNoSuchFile},
      {"a path through a missing directory", "nowhere/data.txt\n", &kNoSuchFile},
      {"a name of 260 bytes", Long260 + "\n", &kNoSuchFile},
      {"a name with a NUL byte, though its first part exists",
       std::string("data.txt\0x", 10) + "\n", &kNoSuchFile},
  };
  for (const TRefusalCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // A directory for each case, so that a file changed by one cannot affect the next.
    TTempDir D;
    D.Put("data.txt", "1 a\n");
    D.Put("output.txt", kUntouched);
    ASSERT_EQ(mkdir(D.Path("subdir").c_str(), 0755), 0);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = C.Typed});
    ExpectNormalEnd(R, kPrompt + *C.Reply + kCrLf);
    EXPECT_EQ(D.Get("output.txt"), kUntouched);
    EXPECT_EQ(D.Get("data.txt"), "1 a\n");
  }
}

// The test above starts with an output.txt in place, so it cannot show a refused run creating one.
TEST(Refusal, MissingNameLeavesNoOutputFileBehind) {
  TTempDir D;
  TRunResult R = RunNumtail(D.Dir, {.Stdin = "missing.txt\n"});
  ExpectNormalEnd(R, kPrompt + kNoSuchFile + kCrLf);
  EXPECT_FALSE(D.Exists("output.txt"));
}

TEST(Pass, EveryLineGetsItsNumbersMovedToTheEnd) {
  // Each word or number is written with one space after it, words first, both groups in their
  // input order: "x 1 2 y 1 z 3 w" gives "x y z w 1 2 1 3 ". An empty line gives a bare CR LF, a
  // line of blanks one space. A final lone CR is dropped but still makes one more, empty line.
  const TPassCase Cases[] = {
      {"the two-line example", "a 1\r\nb\r\n", "a 1 \r\nb \r\n"},
      {"mixed lines", "a 1 b 2 c\n12 34\nabc def\n\n   \n",
       "a b c 1 2 \r\n12 34 \r\nabc def \r\n\r\n \r\n"},
      {"a repeat of the first number", "1 a 1 2 b\nx 1 2 y 1 z 3 w\n",
       "a b 1 1 2 \r\nx y z w 1 2 1 3 \r\n"},
      {"LF ends become CR LF, a lone CR vanishes", "a\r1 b\nc", "a1 b \r\nc \r\n"},
      {"an empty file", "", ""},
      {"byte 26 ends the text", "x 1\n2 y\x1A tail\nmore\n", "x 1 \r\ny 2 \r\n"},
      {"a line of 300 bytes without a line end",
       std::string(150, 'a') + " 7 " + std::string(147, 'b'),
       std::string(150, 'a') + " " + std::string(147, 'b') + " 7 \r\n"},
      {"a lone CR after the last line end", "1 z\r\n\r", "z 1 \r\n\r\n"},
  };
  // The name is typed with CR LF here, where ExpectPass defaults to LF.
  for (const TPassCase& C : Cases) ExpectPass(C, "in.txt\r\n");
}

TEST(Pass, AnExistingOutputFileIsReplacedAndSubdirectoryInputsWork) {
  TTempDir D;
  ASSERT_EQ(mkdir(D.Path("sub").c_str(), 0755), 0);
  D.Put("sub/in.txt", "9 x\n");
  // Far longer than the 6 bytes of the result, so an output file overwritten without truncation
  // would keep a visible tail.
  D.Put("output.txt", std::string(5000, 'o'));
  TRunResult R = RunNumtail(D.Dir, {.Stdin = "sub/in.txt\n"});
  ExpectNormalEnd(R);
  // The result lands in the run's current directory, not beside the input in "sub".
  EXPECT_EQ(D.Get("output.txt"), "x 9 \r\n");
}

TEST(Pass, ALargeFileComesOutWhole) {
  std::string In, Out;
  for (int I = 0; I < 20000; ++I) {
    In += std::to_string(I) + " w" + std::to_string(I) + " " + std::to_string(I * 3) + "\n";
    Out +=
        "w" + std::to_string(I) + " " + std::to_string(I) + " " + std::to_string(I * 3) + " \r\n";
  }
  TTempDir D;
  D.Put("in.txt", In);
  TRunResult R = RunNumtail(D.Dir, {.Stdin = "in.txt\n"});
  ExpectNormalEnd(R);
  EXPECT_EQ(D.Get("output.txt"), Out);
}

// Naming "output.txt" as the input: the file is open for reading when the
// program creates "output.txt", so the creation fails before it truncates.
TEST(Failure, NamingTheOutputFileItselfFailsAndKeepsIt) {
  // The second spelling names the same file by a different string, so comparing names alone would
  // not catch it.
  for (const char* Typed : {"output.txt\n", "./output.txt\n"}) {
    SCOPED_TRACE(Typed);
    TTempDir D;
    const std::string Content = "1 a\r\n2 b\r\n";
    D.Put("output.txt", Content);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = Typed});
    ExpectSharingViolation(R, kSiteCreateOutput);
    EXPECT_EQ(D.Get("output.txt"), Content);
  }
}

TEST(Failure, AnOutputDirectoryIsAccessDenied) {
  TTempDir D;
  D.Put("in.txt", "1 a\n");
  ASSERT_EQ(mkdir(D.Path("output.txt").c_str(), 0755), 0);
  TRunResult R = RunNumtail(D.Dir, {.Stdin = "in.txt\n"});
  ExpectFailureReport(R, kSiteCreateOutput, "File access denied");
  // The announcement of the pass is absent: it comes only after output.txt has been created.
  EXPECT_EQ(R.Stdout, kPrompt);
  EXPECT_EQ(D.Get("in.txt"), "1 a\n");
}

// Each failure site has a fixed value, the one the program's header gives
// it, not one that moves with where the program and its stack are placed:
// runs whose environments differ in size give the same exact report.
TEST(Failure, TheReportNamesTheFixedValueOfItsSite) {
  // Environment strings lie on the new process's stack, so each size shifts what lies below them.
  for (std::size_t Padding : {0, 5000, 70000}) {
    SCOPED_TRACE(std::to_string(Padding) + " bytes of environment added");
    TTempDir D;
    D.Put("output.txt", "x");
    TRunResult R = RunNumtail(
        D.Dir,
        {.Stdin = "output.txt\n", .ExtraEnv = {"NUMTAIL_PADDING=" + std::string(Padding, 'p')}});
    ExpectFailureReport(R, kSiteCreateOutput, "I/O error 32");
  }
}

}  // namespace
