// Real faults, end to end: a full disk, a closed pipe, no standard input,
// permissions that refuse, a directory in the way, memory that runs out.
// Each must end with its exact report and status 1, never with a signal,
// and must leave the input and a refused "output.txt" as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"

namespace {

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
    std::uint32_t Site;
  };
  // A small output goes out only at the close. A large one fails with the
  // first 128 bytes, which end inside the first, leading, word: the rest of
  // the 20 MB is never processed.
  std::string Large = std::string(200, 'w') + " 1\n";
  for (int I = 0; I < 1000000; ++I) Large += "a 12 bc 3 d\n";
  const TCase Cases[] = {
      {"small", "a 1 b\n", kSiteCloseOutput},
      {"large", Large, kSiteWriteWord},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempDir D;
    D.Put("in.txt", C.Input);
    ASSERT_EQ(symlink("/dev/full", D.Path("output.txt").c_str()), 0);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = kName, .TimeoutSeconds = 20});
    ExpectFailureReport(R, C.Site, "I/O error 112");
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
    ExpectFailureReport(R, kSitePrompt, "I/O error 112");
    EXPECT_FALSE(D.Exists("output.txt"));
  }
  {
    SCOPED_TRACE("stdout a pipe whose reader has gone");
    TTempDir D;
    D.Put("in.txt", "a 1\n");
    TRunResult R = RunNumtail(D.Dir, {.Stdin = kName, .CloseStdoutReader = true});
    ExpectFailureReport(R, kSitePromptFlush, "I/O error 232");
    EXPECT_FALSE(D.Exists("output.txt"));
  }
}

// No standard input at all: reading the name fails with an invalid handle.
TEST_F(RealFault, NoStandardInput) {
  TTempDir D;
  D.Put("output.txt", "keep\r\n");
  TRunResult R = RunNumtail(D.Dir, {.CloseStdin = true});
  ExpectFailureReport(R, kSiteReadName, "I/O error 6");
  EXPECT_EQ(R.Stdout, kPrompt);
  EXPECT_EQ(D.Get("output.txt"), "keep\r\n");
}

// A file in the way that the system refuses: "File access denied" at its
// open, before anything is truncated; the input and "output.txt" stay as
// they were.
TEST_F(RealFault, RefusedFilesAreAccessDenied) {
  struct TCase {
    const char* What;
    mode_t InputMode;      // chmod of in.txt; 0: left as it is
    bool OutputDirectory;  // "output.txt" is a directory, else a file of kKept
    mode_t OutputMode;     // chmod of that file; 0: left as it is
    bool Unprivileged;     // a permission test, which root would pass
    std::uint32_t Site;
    const char* Typed = "in.txt";  // the name typed
    // When set, "output.txt" is a symbolic link to this file, which then
    // holds kKept and gets OutputMode.
    const char* LinkTarget = nullptr;
  };
  const TCase Cases[] = {
      {"an input that may not be read", 0200, false, 0666, true, kSiteOpenInput},
      {"a read-only output.txt", 0, false, 0444, true, kSiteCreateOutput},
      // No write bit for anyone: read-only for every user, root included, as
      // Windows refuses a read-only file to everyone.
      {"a read-only output.txt, whoever runs", 0, false, 0444, false, kSiteCreateOutput},
      {"output.txt a directory", 0, true, 0, false, kSiteCreateOutput},
      // Read-only comes before the file's being held, as on Windows.
      {"a read-only output.txt named as the input", 0, false, 0444, false, kSiteCreateOutput,
       "output.txt"},
      // The file the link leads to is the one judged, not the link, whose
      // own mode says nothing: root would otherwise write through it.
      {"output.txt a link to a read-only file, whoever runs", 0, false, 0444, false,
       kSiteCreateOutput, "in.txt", "kept.txt"},
  };
  const std::string kKept = "keep\r\n";
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TRunOptions Options{.Stdin = std::string(C.Typed) + "\n"};
    std::string Why;
    if (C.Unprivileged && !UnprivilegedUser(Options, Why)) {
      std::printf("case skipped: %s\n", Why.c_str());
      continue;
    }
    TTempDir D;
    D.Put("in.txt", "a 1\n");
    if (C.OutputDirectory) {
      ASSERT_EQ(mkdir(D.Path("output.txt").c_str(), 0755), 0);
    } else if (C.LinkTarget != nullptr) {
      D.Put(C.LinkTarget, kKept);
      ASSERT_EQ(symlink(C.LinkTarget, D.Path("output.txt").c_str()), 0);
    } else {
      D.Put("output.txt", kKept);
    }
    if (C.InputMode != 0) {
      ASSERT_EQ(chmod(D.Path("in.txt").c_str(), C.InputMode), 0);
    }
    if (C.OutputMode != 0) {
      ASSERT_EQ(chmod(D.Path("output.txt").c_str(), C.OutputMode), 0);
    }
    const std::string Input = D.Get(C.Typed);
    TRunResult R = RunNumtail(D.Dir, Options);
    ExpectFailureReport(R, C.Site, "File access denied");
    EXPECT_EQ(D.Get(C.Typed), Input);
    EXPECT_EQ(R.Stdout, kPrompt);
    if (!C.OutputDirectory) {
      EXPECT_EQ(D.Get("output.txt"), kKept);
    }
    if (C.LinkTarget != nullptr) {
      struct stat Link;
      ASSERT_EQ(lstat(D.Path("output.txt").c_str(), &Link), 0);
      EXPECT_TRUE(S_ISLNK(Link.st_mode)) << "the link was replaced";
    }
    ASSERT_EQ(chmod(D.Path("in.txt").c_str(), 0644), 0);
    EXPECT_EQ(D.Get("in.txt"), "a 1\n");
  }
}

// An "output.txt" that someone may write, though not its owner, is not that
// read-only file: root, who passes every permission test, writes it. (For
// any other user the system itself refuses what the owner may not write.)
TEST_F(RealFault, OutputThatTheGroupOrOthersMayWriteIsWrittenByRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may write what its owner may not";
  struct TModeCase {
    const char* What;
    mode_t Mode;
  };
  const TModeCase Cases[] = {
      {"the group may write", 0464},
      {"others may write", 0446},
  };
  for (const TModeCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    D.Put("in.txt", "a 1\n");
    D.Put("output.txt", "keep\r\n");
    ASSERT_EQ(chmod(D.Path("output.txt").c_str(), C.Mode), 0);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = kName});
    EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
    EXPECT_EQ(D.Get("output.txt"), "a 1 \r\n");
  }
}

// A new "output.txt" gets the mode every tool that creates a file gives it,
// 0666 less the umask; one that the umask leaves without write bits is not
// the read-only file of the rule: the run creates and writes it.
TEST_F(RealFault, OutputIsCreatedWithTheModeTheUmaskLeaves) {
  struct TUmaskCase {
    const char* Umask;
    mode_t Mode;
  };
  const TUmaskCase Cases[] = {{"002", 0664}, {"022", 0644}, {"077", 0600}, {"0222", 0444}};
  for (const TUmaskCase& C : Cases) {
    SCOPED_TRACE(std::string("umask ") + C.Umask);
    TTempDir D;
    D.Put("in.txt", "a 1\n");
    TRunResult R = RunNumtail(
        D.Dir, {.Stdin = kName,
                .Command = {"/bin/sh", "-c", std::string("umask ") + C.Umask + "; exec \"$0\"",
                            NumtailCommand().front()}});
    EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
    EXPECT_EQ(D.Get("output.txt"), "a 1 \r\n");
    struct stat St;
    ASSERT_EQ(stat(D.Path("output.txt").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, C.Mode);
  }
}

// Memory runs out on a huge line, in the line itself (one word of 64 MiB,
// the whole limit) or in the queue (8 M one-digit numbers: 16 MB of line and
// 16 bytes a node, twice the limit): the memory report, not an abort. AddressSanitizer reserves far
// more address space than any limit that would let the line fail, so its build skips this.
TEST_F(RealFault, MemoryRunsOutOnAHugeLine) {
  if (std::getenv("NUMTAIL_SKIP_RLIMIT_AS") != nullptr)
    GTEST_SKIP() << "NUMTAIL_SKIP_RLIMIT_AS is set";
  struct TCase {
    const char* Name;
    std::string Input;
  };
  std::string Words;
  for (int I = 0; I < 8000000; ++I) Words += "1 ";
  const TCase Cases[] = {
      {"one long word", std::string(64 << 20, 'x') + "\n"},
      {"many numbers", Words + "1\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempDir D;
    D.Put("in.txt", C.Input);
    TRunResult R =
        RunNumtail(D.Dir, {.Stdin = kName, .AddressSpaceLimit = 64L << 20, .TimeoutSeconds = 30});
    ExpectFailureReport(R, kSiteOutOfMemory, "Out of memory", "EOutOfMemory");
    EXPECT_EQ(R.Stdout, kPrompt + kPassBegins);
    EXPECT_EQ(D.Get("output.txt").size() % 128, 0u);
  }
}

// Many lines longer than one of the queue's blocks, each with many words at
// and around the size where a word stops being cut from a block (4096
// bytes) and some far bigger, under a limit that one such line fits in
// many times over while the whole file, about 44 MB, does not: the run
// passes only when the memory of each line's words serves the lines after
// it. The words alternate between numbers and letters, so every line is
// rearranged.
TEST_F(RealFault, MemoryOfEachLineServesTheNext) {
  if (std::getenv("NUMTAIL_SKIP_RLIMIT_AS") != nullptr)
    GTEST_SKIP() << "NUMTAIL_SKIP_RLIMIT_AS is set";
  struct TWords {
    std::size_t Length;
    int Count;
  };
  const TWords Words[] = {{4094, 2}, {4095, 2}, {4096, 25}, {4097, 2},
                          {4098, 2}, {8192, 1}, {70000, 1}, {3, 1000}};
  std::string Line, Letters, Numbers;
  int Index = 0;
  for (const TWords& W : Words)
    for (int I = 0; I < W.Count; ++I, ++Index) {
      const bool Number = Index % 2 == 0;
      std::string Word(W.Length, static_cast<char>(Number ? '0' + Index % 10 : 'a' + Index % 26));
      Line += Word + " ";
      (Number ? Numbers : Letters) += Word + " ";
    }
  const std::string Output = Letters + Numbers + "\r\n";
  std::string Input, Expected;
  for (int I = 0; I < 200; ++I) {
    Input += Line + "\n";
    Expected += Output;
  }
  TTempDir D;
  D.Put("in.txt", Input);
  TRunResult R =
      RunNumtail(D.Dir, {.Stdin = kName, .AddressSpaceLimit = 16L << 20, .TimeoutSeconds = 30});
  EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
  EXPECT_EQ(R.Signal, 0);
  EXPECT_TRUE(D.Get("output.txt") == Expected);
}

}  // namespace
