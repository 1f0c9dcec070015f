// The native build and the Windows build, given the same generated files,
// must give the same bytes: "output.txt", standard output and exit status.
// The files are made from a fixed seed, so a difference can be replayed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Runs the program that Command starts.
TRunResult RunWith(const std::vector<std::string>& Command, const std::string& Dir,
                   const std::string& Stdin) {
  return RunNumtail(Dir, {.Stdin = Stdin, .Command = Command});
}

// A line of words, numbers and the bytes that have a meaning of their own.
std::string RandomLine(std::mt19937& Rng) {
  auto Pick = [&Rng](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
  std::string Line;
  // Every fifth line is long enough to cross several 128-byte reads.
  int Tokens = Pick(5) == 0 ? 40 + Pick(80) : Pick(9);
  for (int T = 0; T < Tokens; ++T) {
    switch (Pick(12)) {
      case 0:
      case 1:
      case 2:
        for (int I = 1 + Pick(8); I > 0; --I) Line += static_cast<char>('a' + Pick(26));
        break;
      case 3:
      case 4:
      case 5:
        for (int I = 1 + Pick(6); I > 0; --I) Line += static_cast<char>('0' + Pick(10));
        break;
      case 6:  // a number that may repeat an earlier one
        Line += Pick(2) == 0 ? "1" : "007";
        break;
      case 7:
        Line += std::string(1 + Pick(4), ' ');
        break;
      case 8:
        Line += '\t';
        break;
      case 9:
        Line += '\r';
        break;
      case 10:
        for (int I = 1 + Pick(4); I > 0; --I) Line += static_cast<char>(128 + Pick(128));
        break;
      case 11:
        Line += Pick(3) == 0 ? "-5" : "3.14";
        break;
    }
    if (Pick(2) == 0) Line += ' ';
  }
  return Line;
}

std::string RandomFile(std::mt19937& Rng) {
  auto Pick = [&Rng](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
  std::string File;
  for (int L = Pick(30); L > 0; --L) {
    File += RandomLine(Rng);
    switch (Pick(4)) {
      case 0:
        File += "\n";
        break;
      case 3:
        // Byte 26 now and then, inside a line or at its start.
        if (Pick(4) == 0) {
          File += '\x1A';
          break;
        }
        [[fallthrough]];
      default:
        File += "\r\n";
        break;
    }
  }
  if (Pick(3) == 0) File += RandomLine(Rng);  // no line end after the last line
  return File;
}

class DifferentialRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Native = std::getenv("NUMTAIL_NATIVE_CMD");
    if (!IsWindowsBuild() || Native == nullptr) {
      GTEST_SKIP() << "needs NUMTAIL_CMD for the Windows build and NUMTAIL_NATIVE_CMD";
    }
    NativeCmd = SplitCommand(Native);
    WindowsCmd = NumtailCommand();
  }
  void ExpectSameRun(const std::string& Input, const std::string& Typed) {
    TTempDir NativeDir, WindowsDir;
    NativeDir.Put("in.txt", Input);
    WindowsDir.Put("in.txt", Input);
    TRunResult N = RunWith(NativeCmd, NativeDir.Dir, Typed);
    TRunResult W = RunWith(WindowsCmd, WindowsDir.Dir, Typed);
    EXPECT_EQ(N.ExitStatus, 0) << N.Stderr;
    EXPECT_EQ(W.ExitStatus, N.ExitStatus) << W.Stderr;
    EXPECT_EQ(W.Stdout, N.Stdout);
    EXPECT_EQ(WindowsDir.Exists("output.txt"), NativeDir.Exists("output.txt"));
    if (NativeDir.Exists("output.txt") && WindowsDir.Exists("output.txt")) {
      EXPECT_EQ(WindowsDir.Get("output.txt"), NativeDir.Get("output.txt"));
    }
    EXPECT_EQ(WindowsDir.Get("in.txt"), Input);
  }
  std::vector<std::string> NativeCmd;
  std::vector<std::string> WindowsCmd;
};

constexpr int kFilesPerSeed = 12;

class Differential : public DifferentialRun, public ::testing::WithParamInterface<int> {};

TEST_P(Differential, GeneratedFilesGiveTheSameBytes) {
  std::mt19937 Rng(20240611u + static_cast<unsigned>(GetParam()));
  for (int F = 0; F < kFilesPerSeed; ++F) {
    std::string Input = RandomFile(Rng);
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", file " + std::to_string(F) + ", " +
                 std::to_string(Input.size()) + " bytes");
    ExpectSameRun(Input, "in.txt\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential, ::testing::Range(0, 6));

// The dialogue alone, without a pass.
TEST_F(DifferentialRun, RefusalsGiveTheSameDialogue) {
  for (const char* Typed : {"", "\n", "\r\n", "missing.txt\n", "\x1A"}) {
    SCOPED_TRACE(testing::PrintToString(Typed));
    ExpectSameRun("1 a\n", Typed);
  }
}

}  // namespace
