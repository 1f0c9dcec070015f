// The sharing rule against everything that can hold the files besides the
// run itself: other runs at the same time, the shell's redirections of
// standard output and error, standard input named as the input; and the
// limits and flags a run inherits (a file-size limit, a non-blocking
// standard input). Both builds run the cases that exist on their system; the
// Windows build gets its redirections from cmd /c under Wine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

const std::string kKept = "keep\r\n";

// Lines that name their run, so that a mixture of two outputs shows, and
// their output: the numbers move behind the words.
std::string InputLines(const std::string& Tag, std::size_t Count) {
  std::string S;
  S.reserve(Count * (Tag.size() + 16));
  for (std::size_t I = 0; I < Count; ++I) S += Tag + " 12 x" + std::to_string(I % 10) + " 7\n";
  return S;
}

std::string OutputLines(const std::string& Tag, std::size_t Count) {
  std::string S;
  S.reserve(Count * (Tag.size() + 16));
  for (std::size_t I = 0; I < Count; ++I)
    S += Tag + " x" + std::to_string(I % 10) + " 12 7 " + kCrLf;
  return S;
}

// Refused with the sharing violation at Site, after the prompt.
// K runs started at once in one directory, on inputs of different lengths,
// the longest first. Each run writes its whole output or is refused at the
// creation of "output.txt"; "output.txt" ends as the whole output of one run
// that wrote, and no input changes. A round in which no run was refused
// proves nothing (the runs did not overlap) and is repeated with inputs
// twice as long, a bounded number of times.
TEST(SharingBetweenRuns, RunsStartedAtOnceKeepOutputTxtWhole) {
  constexpr int kRuns = 8;
  constexpr int kRounds = 3;
  constexpr int kAttempts = 5;
  std::size_t Lines = 4000;  // of the shortest input; run i has (kRuns - i) times as many
  for (int Round = 1; Round <= kRounds; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    bool Overlapped = false;
    for (int Attempt = 1; Attempt <= kAttempts && !Overlapped; ++Attempt) {
      TTempDir D;
      std::vector<std::string> Inputs, Outputs;
      std::vector<std::pair<std::string, TRunOptions>> Runs;
      for (int I = 0; I < kRuns; ++I) {
        const std::string Tag = "run" + std::to_string(I);
        const std::size_t Count = Lines * static_cast<std::size_t>(kRuns - I);
        Inputs.push_back(InputLines(Tag, Count));
        Outputs.push_back(OutputLines(Tag, Count));
        D.Put(Tag + ".txt", Inputs.back());
        Runs.push_back({D.Dir, {.Stdin = Tag + ".txt\n", .TimeoutSeconds = 30}});
      }
      const long Start = NowMs();
      std::vector<TRunResult> Results = RunNumtailTogether(Runs);
      const long Took = NowMs() - Start;
      int Wrote = 0, Refused = 0;
      std::vector<int> Writers;
      for (int I = 0; I < kRuns; ++I) {
        SCOPED_TRACE("run " + std::to_string(I));
        const TRunResult& R = Results[static_cast<std::size_t>(I)];
        if (R.ExitStatus == 0) {
          ExpectNormalEnd(R);
          Writers.push_back(I);
          ++Wrote;
        } else {
          ExpectSharingViolation(R, kSiteCreateOutput);
          ++Refused;
        }
        EXPECT_TRUE(D.Get("run" + std::to_string(I) + ".txt") ==
                    Inputs[static_cast<std::size_t>(I)])
            << "the input changed";
      }
      ASSERT_FALSE(HasFailure());
      ASSERT_GE(Wrote, 1);
      const std::string Final = D.Get("output.txt");
      bool Whole = false;
      for (int I : Writers) Whole = Whole || Final == Outputs[static_cast<std::size_t>(I)];
      EXPECT_TRUE(Whole) << "output.txt (" << Final.size()
                         << " bytes) is not the whole output of a run that wrote";
      Overlapped = Refused > 0;
      std::cout << "round " << Round << ", attempt " << Attempt << ": " << kRuns
                << " runs, longest input " << Inputs.front().size() << " bytes, " << Wrote
                << " wrote, " << Refused << " refused, " << Took << " ms"
                << (Overlapped ? "" : " (no overlap: again with longer inputs)") << std::endl;
      if (!Overlapped) Lines *= 2;
    }
    ASSERT_TRUE(Overlapped) << "the runs never overlapped in " << kAttempts << " attempts";
  }
}

// A run holds its files while it is stopped in the middle of its pass;
// another run meanwhile names one of them. The second is refused, the first
// finishes with its files whole.
TEST(SharingBetweenRuns, AFileThatARunningRunHoldsIsRefused) {
  struct THeldCase {
    const char* What;
    bool BigInputIsSecondsOutput;  // else it is the first run's own big.txt
    std::string FirstTyped;
    std::string SecondTyped;
    std::uint32_t Site;
  };
  const THeldCase Cases[] = {
      {"naming output.txt while another run writes it", false, "big.txt", "../first/output.txt",
       kSiteOpenInput},
      {"creating output.txt while another run reads it", true, "../second/output.txt", "small.txt",
       kSiteCreateOutput},
  };
  // Long enough that the first run is still in its pass when it is stopped
  // just after announcing it.
  const std::size_t kLines = 600000;
  const std::string Big = InputLines("first", kLines);
  const std::string BigOutput = OutputLines("first", kLines);
  for (const THeldCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    ASSERT_EQ(mkdir(D.Path("first").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(D.Path("second").c_str(), 0755), 0);
    const std::string BigPath = C.BigInputIsSecondsOutput ? "second/output.txt" : "first/big.txt";
    D.Put(BigPath, Big);
    D.Put("second/small.txt", "1 s\n");
    if (!C.BigInputIsSecondsOutput) D.Put("second/output.txt", kKept);

    TRunningNumtail First;
    StartNumtail(First, D.Path("first"), {.Stdin = C.FirstTyped + "\n", .TimeoutSeconds = 30});
    ASSERT_TRUE(WaitForStdout(First, kPrompt + kPassBegins)) << First.Result.Stderr;
    const bool Stopped = PauseNumtail(First);
    TRunResult Second;
    if (Stopped) {
      Second = RunNumtail(D.Path("second"), {.Stdin = C.SecondTyped + "\n", .TimeoutSeconds = 30});
      ResumeNumtail(First);
    }
    TRunResult FirstResult = FinishNumtail(First);
    ASSERT_TRUE(Stopped) << "the first run ended before it could be stopped";

    ExpectSharingViolation(Second, C.Site);
    ExpectNormalEnd(FirstResult);
    EXPECT_TRUE(D.Get(BigPath) == Big) << "the first run's input changed";
    EXPECT_TRUE(D.Get("first/output.txt") == BigOutput) << "the first run's output is not whole";
    if (!C.BigInputIsSecondsOutput) {
      EXPECT_EQ(D.Get("second/output.txt"), kKept);
    }
  }
}

// Reading shares: two runs read one file into two directories at once, the
// first stopped in the middle of its pass while the second reads the same
// file from start to end. Both write their whole outputs.
TEST(SharingBetweenRuns, TwoRunsReadOneFileAtOnce) {
  const std::size_t kLines = 600000;
  TTempDir D;
  ASSERT_EQ(mkdir(D.Path("first").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(D.Path("second").c_str(), 0755), 0);
  const std::string Input = InputLines("both", kLines);
  const std::string Output = OutputLines("both", kLines);
  D.Put("shared.txt", Input);

  TRunningNumtail First;
  StartNumtail(First, D.Path("first"), {.Stdin = "../shared.txt\n", .TimeoutSeconds = 30});
  ASSERT_TRUE(WaitForStdout(First, kPrompt + kPassBegins)) << First.Result.Stderr;
  const bool Stopped = PauseNumtail(First);
  TRunResult Second;
  if (Stopped) {
    Second = RunNumtail(D.Path("second"), {.Stdin = "../shared.txt\n", .TimeoutSeconds = 30});
    ResumeNumtail(First);
  }
  TRunResult FirstResult = FinishNumtail(First);
  ASSERT_TRUE(Stopped) << "the first run ended before it could be stopped";

  ExpectNormalEnd(Second);
  ExpectNormalEnd(FirstResult);
  EXPECT_TRUE(D.Get("first/output.txt") == Output);
  EXPECT_TRUE(D.Get("second/output.txt") == Output);
  EXPECT_TRUE(D.Get("shared.txt") == Input);
}

// Another process holds a lock on the input for the whole run: a shared
// one on a file, which lets others read; any lock on a character device,
// which the run does not lock (a device node of the test's own, the
// device of /dev/null, so that no other user of /dev/null is disturbed).
TEST(SharingWithOtherProcesses, LocksThatLetReadersInLetTheRunPass) {
  if (IsWindowsBuild()) GTEST_SKIP() << "flock(2) is POSIX";
  struct TLockCase {
    const char* What;
    bool Device;
    int Lock;
    std::string Output;
  };
  const TLockCase Cases[] = {
      {"a shared lock on a file", false, LOCK_SH, "x 12 7 " + kCrLf},
      {"an exclusive lock on a character device", true, LOCK_EX, ""},
  };
  for (const TLockCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    if (C.Device) {
      if (mknod(D.Path("in").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here";
    } else {
      D.Put("in", "12 x 7\n");
    }
    const int Fd = open(D.Path("in").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(flock(Fd, C.Lock | LOCK_NB), 0);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = "in\n", .TimeoutSeconds = 20});
    close(Fd);
    ExpectNormalEnd(R);
    EXPECT_EQ(D.Get("output.txt"), C.Output);
  }
}

// The shell opens the redirection's file before the program starts, for
// writing: standard output or standard error then writes "output.txt", or
// the input itself. Either is refused where the program's own open meets
// it, and the file keeps exactly what the run wrote to it before: the
// prompt, or the report.
TEST(SharingWithTheShell, RedirectionsToTheFilesAreRefused) {
  struct TRedirectCase {
    const char* Shell;  // as typed to cmd /c, after the program and "< name.txt"
    std::string File;
    bool Stderr;
    bool Append;
    std::uint32_t Site;
  };
  const TRedirectCase Cases[] = {
      {"> output.txt", "output.txt", false, false, kSiteCreateOutput},
      {"2> output.txt", "output.txt", true, false, kSiteCreateOutput},
      {">> in.txt", "in.txt", false, true, kSiteOpenInput},
      {"2>> in.txt", "in.txt", true, true, kSiteOpenInput},
  };
  const std::string Input = "3 c\r\n";
  for (const TRedirectCase& C : Cases) {
    SCOPED_TRACE(C.Shell);
    TTempDir D;
    D.Put("in.txt", Input);
    D.Put("name.txt", "in.txt\r\n");
    if (C.File == "output.txt") D.Put("output.txt", kKept);
    TRunResult R;
    if (IsWindowsBuild()) {
      std::vector<std::string> Cmd = NumtailCommand();
      const std::string Exe = WinePath(Cmd.back());
      Cmd.back() = "cmd";
      Cmd.push_back("/c");
      Cmd.push_back(Exe + " < name.txt " + C.Shell);
      R = RunNumtail(D.Dir, {.Command = Cmd, .TimeoutSeconds = 30});
    } else {
      TRunOptions O{.Stdin = "in.txt\n", .AppendRedirects = C.Append, .TimeoutSeconds = 30};
      (C.Stderr ? O.StderrPath : O.StdoutPath) = D.Path(C.File);
      R = RunNumtail(D.Dir, O);
    }
    EXPECT_EQ(R.ExitStatus, 1);
    const std::string Before = C.Append ? Input : "";
    const std::string After = D.Get(C.File);
    ASSERT_EQ(After.compare(0, Before.size(), Before), 0) << "the file lost what it held";
    if (C.Stderr) {
      EXPECT_EQ(R.Stdout, kPrompt);
      EXPECT_EQ(R.Stderr, "");
      EXPECT_EQ(After.substr(Before.size()), FailureReport(C.Site, "I/O error 32"));
    } else {
      EXPECT_EQ(After.substr(Before.size()), kPrompt);
      EXPECT_EQ(R.Stderr, FailureReport(C.Site, "I/O error 32"));
    }
  }
}

class PosixStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    if (IsWindowsBuild()) GTEST_SKIP() << "POSIX standard streams and limits";
  }
};

// Standard input named as the input, with the lines behind the name: every
// one of them comes out, also those that arrived in one read with the name.
TEST_F(PosixStreams, StandardInputNamedAsTheInputGivesEveryLine) {
  struct TStdinCase {
    const char* What;
    std::string Name;
    bool File;  // standard input is a file, not a pipe
  };
  const TStdinCase Cases[] = {
      {"/dev/stdin on a pipe", "/dev/stdin", false},
      {"/proc/self/fd/0 on a pipe", "/proc/self/fd/0", false},
      {"/dev/stdin on a file", "/dev/stdin", true},
      {"the file's own name", "stdin.txt", true},
  };
  // Long enough for several reads, and the first read holds the name and
  // the first lines.
  const std::string Data = InputLines("line", 50);
  const std::string Output = OutputLines("line", 50);
  for (const TStdinCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    const std::string Stdin = C.Name + "\n" + Data;
    TRunOptions O{.TimeoutSeconds = 20};
    if (C.File) {
      D.Put("stdin.txt", Stdin);
      O.StdinPath = D.Path("stdin.txt");
    } else {
      O.Stdin = Stdin;
    }
    TRunResult R = RunNumtail(D.Dir, O);
    ExpectNormalEnd(R);
    EXPECT_TRUE(D.Get("output.txt") == Output) << D.Get("output.txt");
    if (C.File) {
      EXPECT_TRUE(D.Get("stdin.txt") == Stdin);
    }
  }
  {
    SCOPED_TRACE("standard input is output.txt");
    TTempDir D;
    const std::string Stdin = "/dev/stdin\n" + Data;
    D.Put("output.txt", Stdin);
    TRunResult R = RunNumtail(D.Dir, {.StdinPath = D.Path("output.txt"), .TimeoutSeconds = 20});
    ExpectSharingViolation(R, kSiteCreateOutput);
    EXPECT_TRUE(D.Get("output.txt") == Stdin);
  }
}

// Standard input does not count among the files held: it may be
// "output.txt" itself, which then holds the name of the input, and the run
// rewrites it through a file of its own.
TEST_F(PosixStreams, StandardInputMayBeOutputTxt) {
  TTempDir D;
  D.Put("in.txt", "12 x 7\n");
  D.Put("output.txt", "in.txt\n");
  TRunResult R = RunNumtail(D.Dir, {.StdinPath = D.Path("output.txt"), .TimeoutSeconds = 20});
  ExpectNormalEnd(R);
  EXPECT_EQ(D.Get("output.txt"), "x 12 7 " + kCrLf);
}

// /dev/null as the input while standard output writes /dev/null too: a
// device is shared by the whole system and takes no part in the rule, so
// the run passes with an empty "output.txt".
TEST_F(PosixStreams, DevNullAsTheInputWhileStandardOutputIsDevNull) {
  TTempDir D;
  D.Put("output.txt", kKept);
  TRunResult R =
      RunNumtail(D.Dir, {.Stdin = "/dev/null\n", .StdoutPath = "/dev/null", .TimeoutSeconds = 20});
  ExpectNormalEnd(R, "");
  EXPECT_EQ(D.Get("output.txt"), "");
}

// Under a file-size limit the write that would pass it fails with EFBIG, and
// the run ends with its report instead of a signal. The limit is a whole
// number of 128-byte blocks, as the shell's ulimit -f gives, so "output.txt"
// holds exactly the blocks that fitted.
TEST_F(PosixStreams, AFileSizeLimitEndsTheRunWithItsReport) {
  const long kLimit = 8 * 1024;  // ulimit -f 8
  // Lines "a 1": 6 output bytes each, so the block past the limit ends at
  // byte 8319, the space after the number: the write of the drained number
  // fails.
  std::string Input, Output;
  for (int I = 0; I < 3000; ++I) {
    Input += "a 1\n";
    Output += "a 1 \r\n";
  }
  TTempDir D;
  D.Put("in.txt", Input);
  TRunResult R =
      RunNumtail(D.Dir, {.Stdin = "in.txt\n", .FileSizeLimit = kLimit, .TimeoutSeconds = 20});
  ExpectFailureReport(R, kSiteWriteNumber, "I/O error 223");
  EXPECT_EQ(R.Stdout, kPrompt + kPassBegins);
  EXPECT_TRUE(D.Get("output.txt") == Output.substr(0, kLimit));
  EXPECT_TRUE(D.Get("in.txt") == Input);
}

// The processor time, user and system, of the children reaped so far.
long ChildrenCpuMs() {
  rusage Usage{};
  getrusage(RUSAGE_CHILDREN, &Usage);
  return (Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) * 1000L +
         (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1000L;
}

// Standard input inherited in non-blocking mode, the name typed well after
// the prompt: the run waits for it, sleeping, not asking again and again
// (a quarter of the wait is far more processor time than a run takes), and
// leaves the flag, which its parent shares, as it was. The same holds for
// lines read through /dev/stdin whose writer stops in the middle of a line
// and goes on only once the run has read all there was and waits for more.
TEST_F(PosixStreams, NonBlockingStandardInputIsWaitedFor) {
  {
    SCOPED_TRACE("the name");
    constexpr int kWaitMs = 1000;
    TTempDir D;
    D.Put("in.txt", "5 e\n");
    const long CpuBefore = ChildrenCpuMs();
    TRunResult R = RunNumtail(D.Dir, {.Stdin = "in.txt\n",
                                      .NonBlockingStdin = true,
                                      .StdinDelayMs = kWaitMs,
                                      .TimeoutSeconds = 20});
    const long CpuMs = ChildrenCpuMs() - CpuBefore;
    ExpectNormalEnd(R);
    EXPECT_EQ(D.Get("output.txt"), "e 5 \r\n");
    EXPECT_TRUE(R.StdinStillNonBlocking);
    EXPECT_LT(CpuMs, kWaitMs / 4) << "the run spent " << CpuMs << " ms of processor time waiting";
  }
  {
    SCOPED_TRACE("lines through /dev/stdin");
    TTempDir D;
    const std::size_t kLines = 40000;
    const std::string Typed = "/dev/stdin\n";
    const std::string Lines = InputLines("w", kLines);
    // Within a line, and within one of the run's reads of 128 bytes, which
    // then takes fewer.
    const std::size_t Cut = Lines.find('\n', 1000) - 3;
    ASSERT_NE((Typed.size() + Cut) % 128, 0u);
    TRunningNumtail Run;
    StartNumtail(Run, D.Dir,
                 {.Stdin = Typed + Lines.substr(0, Cut),
                  .NonBlockingStdin = true,
                  .StdinStaysOpen = true,
                  .TimeoutSeconds = 20});
    // A run that has ended is not fed the rest: the harness holds the
    // pipe's other end, so the feed would only fill it and time out.
    const bool Waited = WaitUntilWaitingForStdin(Run);
    EXPECT_TRUE(Waited) << "the run did not wait for the rest";
    if (Waited) FeedStdin(Run, Lines.substr(Cut));
    const TRunResult R = FinishNumtail(Run);
    ExpectNormalEnd(R);
    EXPECT_TRUE(D.Get("output.txt") == OutputLines("w", kLines));
    EXPECT_TRUE(R.StdinStillNonBlocking);
  }
}

}  // namespace
