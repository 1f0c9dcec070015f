// Real faults, end to end: a full disk, a closed pipe, no standard input,
// permissions that refuse, a directory in the way, memory that runs out.
// Each must end with its exact report and status 1, never with a signal,
// and must leave the input and a refused "output.txt" as they were.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"

namespace {

std::string ModuleName() {
  std::string Program = NumtailCommand().front();
  return Program.substr(Program.rfind('/') + 1);
}

std::string Report(const char* ClassName, const char* Site, const std::string& Message) {
  return std::string("Exception ") + ClassName + " in module " + ModuleName() + " at " + Site +
         ".\r\n" + Message + ".\r\n\r\n";
}

std::string IoReport(const char* Site, const std::string& Message) {
  return Report("EInOutError", Site, Message);
}

void ExpectFailure(const TRunResult& R, const std::string& Stderr) {
  EXPECT_FALSE(R.TimedOut);
  EXPECT_EQ(R.Signal, 0);
  EXPECT_EQ(R.ExitStatus, 1);
  EXPECT_EQ(R.Stderr, Stderr);
}

const std::string kName = "in.txt\n";

class RealFault : public ::testing::Test {
 protected:
  void SetUp() override {
    if (IsWindowsBuild()) GTEST_SKIP() << "POSIX devices and permissions";
  }
};

// "output.txt" on a full disk: the first block that goes out fails.
TEST_F(RealFault, FullDiskFailsAtTheFirstBlock) {
  struct TCase {
    const char* Name;
    std::string Input;
    const char* Site;
  };
  // A small output goes out only at the close. A large one fails with the
  // first 128 bytes, which end inside the first, leading, word: the rest of
  // the 20 MB is never processed.
  std::string Large = std::string(200, 'w') + " 1\n";
  for (int I = 0; I < 1000000; ++I) Large += "a 12 bc 3 d\n";
  const TCase Cases[] = {
      {"small", "a 1 b\n", "00002C5C"},
      {"large", Large, "00001A14"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempDir D;
    D.Put("in.txt", C.Input);
    ASSERT_EQ(symlink("/dev/full", D.Path("output.txt").c_str()), 0);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = kName, .TimeoutSeconds = 20});
    ExpectFailure(R, IoReport(C.Site, "I/O error 112"));
    EXPECT_EQ(R.Stdout, kPrompt + kPassBegins);
    EXPECT_TRUE(D.Get("in.txt") == C.Input);
  }
}

// Standard output that cannot be written: the prompt is the first casualty.
TEST_F(RealFault, StandardOutputFails) {
  {
    SCOPED_TRACE("stdout on /dev/full, a device written at every statement");
    TTempDir D;
    D.Put("in.txt", "a 1\n");
    TRunResult R = RunNumtail(D.Dir, {.Stdin = kName, .StdoutPath = "/dev/full"});
    ExpectFailure(R, IoReport("00002B10", "I/O error 112"));
    EXPECT_FALSE(D.Exists("output.txt"));
  }
  {
    SCOPED_TRACE("stdout a pipe whose reader has gone");
    TTempDir D;
    D.Put("in.txt", "a 1\n");
    TRunResult R = RunNumtail(D.Dir, {.Stdin = kName, .CloseStdoutReader = true});
    ExpectFailure(R, IoReport("00002B24", "I/O error 232"));
    EXPECT_FALSE(D.Exists("output.txt"));
  }
}

// No standard input at all: reading the name fails with an invalid handle.
TEST_F(RealFault, NoStandardInput) {
  TTempDir D;
  D.Put("output.txt", "keep\r\n");
  TRunResult R = RunNumtail(D.Dir, {.CloseStdin = true});
  ExpectFailure(R, IoReport("00002B3C", "I/O error 6"));
  EXPECT_EQ(R.Stdout, kPrompt);
  EXPECT_EQ(D.Get("output.txt"), "keep\r\n");
}

// Permissions, checked by an unprivileged user: as root the child drops to
// "nobody", otherwise it runs as the current user.
class Permissions : public RealFault {
 protected:
  void SetUp() override {
    RealFault::SetUp();
    if (IsSkipped()) return;
    if (geteuid() != 0) return;
    const passwd* Nobody = getpwnam("nobody");
    if (Nobody == nullptr || Nobody->pw_uid == 0) GTEST_SKIP() << "no unprivileged user";
    Options.RunAsUser = Nobody->pw_uid;
    Options.RunAsGroup = Nobody->pw_gid;
    // The program itself must be reachable for that user.
    TTempDir Probe;
    TRunResult R =
        RunNumtail(Probe.Dir, {.RunAsUser = Options.RunAsUser, .RunAsGroup = Options.RunAsGroup});
    if (R.ExitStatus != 0) GTEST_SKIP() << "the program cannot run as nobody";
  }
  TRunOptions Options{.Stdin = kName};
};

TEST_F(Permissions, UnreadableInput) {
  TTempDir D;
  D.Put("in.txt", "a 1\n");
  D.Put("output.txt", "keep\r\n");
  ASSERT_EQ(chmod(D.Path("in.txt").c_str(), 0200), 0);
  ASSERT_EQ(chmod(D.Path("output.txt").c_str(), 0666), 0);
  TRunResult R = RunNumtail(D.Dir, Options);
  ExpectFailure(R, IoReport("00002B90", "File access denied"));
  EXPECT_EQ(R.Stdout, kPrompt);
  EXPECT_EQ(D.Get("output.txt"), "keep\r\n");
  EXPECT_EQ(D.Get("in.txt"), "a 1\n");
}

TEST_F(Permissions, ReadOnlyOutput) {
  TTempDir D;
  D.Put("in.txt", "a 1\n");
  D.Put("output.txt", "keep\r\n");
  ASSERT_EQ(chmod(D.Path("output.txt").c_str(), 0444), 0);
  TRunResult R = RunNumtail(D.Dir, Options);
  ExpectFailure(R, IoReport("00002BA8", "File access denied"));
  EXPECT_EQ(R.Stdout, kPrompt);
  EXPECT_EQ(D.Get("output.txt"), "keep\r\n");
  EXPECT_EQ(D.Get("in.txt"), "a 1\n");
}

TEST_F(RealFault, OutputIsADirectory) {
  TTempDir D;
  D.Put("in.txt", "a 1\n");
  ASSERT_EQ(mkdir(D.Path("output.txt").c_str(), 0755), 0);
  TRunResult R = RunNumtail(D.Dir, {.Stdin = kName});
  ExpectFailure(R, IoReport("00002BA8", "File access denied"));
  EXPECT_EQ(R.Stdout, kPrompt);
  EXPECT_EQ(D.Get("in.txt"), "a 1\n");
}

// Memory runs out on a huge line, in the line itself (one word of 64 MiB,
// the whole limit) or in the queue (8 M one-byte words: 16 MB of line and
// 12 bytes a node, nearly twice the limit): the memory report, not an
// abort. AddressSanitizer reserves far more address space than any limit
// that would let the line fail, so its build skips this.
TEST_F(RealFault, MemoryRunsOutOnAHugeLine) {
  if (std::getenv("NUMTAIL_SKIP_RLIMIT_AS") != nullptr)
    GTEST_SKIP() << "NUMTAIL_SKIP_RLIMIT_AS is set";
  struct TCase {
    const char* Name;
    std::string Input;
  };
  std::string Words;
  for (int I = 0; I < 8000000; ++I) Words += "a ";
  const TCase Cases[] = {
      {"one long word", std::string(64 << 20, 'x') + "\n"},
      {"many words", Words + "1\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempDir D;
    D.Put("in.txt", C.Input);
    TRunResult R =
        RunNumtail(D.Dir, {.Stdin = kName, .AddressSpaceLimit = 64L << 20, .TimeoutSeconds = 30});
    ExpectFailure(R, Report("EOutOfMemory", "00002C94", "Out of memory"));
    EXPECT_EQ(R.Stdout, kPrompt + kPassBegins);
    EXPECT_EQ(D.Get("output.txt").size() % 128, 0u);
  }
}

}  // namespace
