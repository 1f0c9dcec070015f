// Runs on one FIFO met at every system call: one run is stopped just before
// its N-th call of a system call (NUMTAIL_PAUSE of the test-only program
// numtail_faulty) while the other runs, for every call the pass makes and
// each of its first calls. The outcome is checked by what every
// interleaving must give, not by one order:
// - a reading run A and a writing run B (its "output.txt" a link to the
//   FIFO): a writer that ends with status 0 has its lines in the reader's
//   "output.txt"; a writer that finds no reader fails with 233 and has not
//   woken the reader, which then reads a late writer of its own;
// - two writing runs with one reader: each ends with status 0 or is refused
//   with 32, at least one ends with 0, and the reader gets the lines of
//   those that ended with 0, each run's whole and apart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kLines = "1 a 1 2 b\n2 c\n";
// kLines after B's pass, which A's pass leaves as they are.
const std::string kWrittenByB = "a b 1 1 2 \r\nc 2 \r\n";
const std::string kReadByA = kWrittenByB;
const std::string kLateLines = "late 3 x\n";
const std::string kLateRead = "late x 3 \r\n";

// The system calls of the pause seam, and how many of the first calls of
// each a walk stops at.
const char* const kCalls[] = {"open", "fstat", "flock", "ftruncate", "fcntl",
                              "read", "write", "poll",  "close"};
constexpr int kFirstCalls = 3;

// The directory of the runs: the FIFO f; A/, whose run types "../f"; B/ and
// C/, whose runs read their in.txt into output.txt -> ../f.
struct TFifoDir {
  TTempDir D;
  TFifoDir() {
    EXPECT_EQ(mkfifo(D.Path("f").c_str(), 0644), 0);
    for (const char* Dir : {"A", "B", "C"}) {
      EXPECT_EQ(mkdir(D.Path(Dir).c_str(), 0755), 0);
      D.Put(std::string(Dir) + "/name", Dir == std::string("A") ? "../f\n" : "in.txt\n");
    }
    for (const char* Dir : {"B", "C"})
      EXPECT_EQ(symlink("../f", D.Path(std::string(Dir) + "/output.txt").c_str()), 0);
    D.Put("B/in.txt", kLines);
    D.Put("C/in.txt", "c 7 d\n");
  }
  std::string Path(const std::string& Name) const { return D.Path(Name); }
};

TRunOptions RunIn(const TFifoDir& F, const std::string& Dir, const std::string& Pause = "") {
  TRunOptions O{.StdinPath = F.Path(Dir + "/name"), .TimeoutSeconds = 20};
  if (!Pause.empty()) O.ExtraEnv = {"NUMTAIL_PAUSE=" + Pause};
  return O;
}

enum class TWhere { Stopped, Ended, WaitingOnTheFifo };

// Where the run has got to, within a few seconds: stopped at its pause,
// ended, or (when Fifo is given) asleep with the FIFO open, waiting for its
// writer. Gives Ended when it gets nowhere, after killing it.
TWhere WaitForRun(TRunningNumtail& Run, const std::string& Fifo = "") {
  const bool Watch = !Fifo.empty();
  for (const long Until = NowMs() + 5000; NowMs() < Until; usleep(2 * 1000)) {
    const char State = ProcessState(Run.Pid);
    if (State == 'T') return TWhere::Stopped;
    if (State == 'Z' || State == 0) return TWhere::Ended;
    if (Watch && State == 'S' && HoldsFile(Run.Pid, Fifo)) return TWhere::WaitingOnTheFifo;
  }
  ADD_FAILURE() << "the run neither stopped, ended nor waited on the FIFO";
  kill(Run.Pid, SIGKILL);
  return TWhere::Ended;
}

// Lets the run go on from its pause, if it stops there now or later, and
// serves it to its end.
TRunResult FinishLettingGo(TRunningNumtail& Run) {
  for (const long Until = NowMs() + 10000; NowMs() < Until; usleep(2 * 1000)) {
    const char State = ProcessState(Run.Pid);
    if (State == 'T') ResumeNumtail(Run);
    if (State == 'Z' || State == 0) break;
  }
  return FinishNumtail(Run);
}

// The end of a reading run A after its writer B has ended: B's lines if B
// ended normally; otherwise B must have found no reader and left A waiting,
// and A reads a late writer of the test's.
void ExpectPipelineOutcome(const TFifoDir& F, TRunningNumtail& A, const TRunResult& RB) {
  const bool Written = RB.ExitStatus == 0;
  if (Written) {
    ExpectNormalEnd(RB);
  } else {
    ExpectFailureReport(RB, kSiteCreateOutput, "I/O error 233");
    if (ProcessState(A.Pid) == 'T') ResumeNumtail(A);
    const int Writer = OpenWriterOnceRead(F.Path("f"));
    EXPECT_GE(Writer, 0) << "the refused writer ended the reader's input";
    if (Writer >= 0) {
      EXPECT_EQ(write(Writer, kLateLines.data(), kLateLines.size()),
                static_cast<ssize_t>(kLateLines.size()));
      close(Writer);
    }
  }
  const TRunResult RA = FinishLettingGo(A);
  ExpectNormalEnd(RA);
  EXPECT_EQ(F.D.Get("A/output.txt"), Written ? kReadByA : kLateRead);
  EXPECT_EQ(F.D.Get("B/in.txt"), kLines);
}

class FifoRace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (IsWindowsBuild()) GTEST_SKIP() << "FIFOs are POSIX";
  }
};

// The reader stopped at each of its calls while the writer runs to its end.
TEST_F(FifoRace, TheReaderStoppedAtEachCallWhileTheWriterRuns) {
  for (const char* Call : kCalls) {
    for (int N = 1; N <= kFirstCalls; ++N) {
      const std::string Pause = std::string(Call) + ":" + std::to_string(N);
      SCOPED_TRACE("A at " + Pause);
      TFifoDir F;
      TRunningNumtail A;
      StartNumtail(A, F.Path("A"), RunIn(F, "A", Pause));
      WaitForRun(A, F.Path("f"));
      const TRunResult RB = RunNumtail(F.Path("B"), RunIn(F, "B"));
      ExpectPipelineOutcome(F, A, RB);
    }
  }
}

// The writer stopped at each of its calls, the reader coming while it is
// stopped (ReaderFirst false) or there before it starts (true).
TEST_F(FifoRace, TheWriterStoppedAtEachCallWhileTheReaderRuns) {
  for (const bool ReaderFirst : {false, true}) {
    for (const char* Call : kCalls) {
      for (int N = 1; N <= kFirstCalls; ++N) {
        const std::string Pause = std::string(Call) + ":" + std::to_string(N);
        SCOPED_TRACE(std::string(ReaderFirst ? "A first, " : "A while B stops, ") + "B at " +
                     Pause);
        TFifoDir F;
        TRunningNumtail A, B;
        if (ReaderFirst) {
          StartNumtail(A, F.Path("A"), RunIn(F, "A"));
          ASSERT_TRUE(WaitUntilHolding(A.Pid, F.Path("f")));
        }
        StartNumtail(B, F.Path("B"), RunIn(F, "B", Pause));
        WaitForRun(B);
        if (!ReaderFirst) {
          StartNumtail(A, F.Path("A"), RunIn(F, "A"));
          ASSERT_TRUE(WaitUntilHolding(A.Pid, F.Path("f")));
        }
        const TRunResult RB = FinishLettingGo(B);
        ExpectPipelineOutcome(F, A, RB);
      }
    }
  }
}

// Two writers, one stopped at each of its calls while the other runs to its
// end, and a reader of the test's there before both.
TEST_F(FifoRace, OneOfTwoWritersStoppedAtEachCall) {
  const std::string FromB = kWrittenByB, FromC = "c d 7 \r\n";
  for (const char* Call : kCalls) {
    for (int N = 1; N <= kFirstCalls; ++N) {
      const std::string Pause = std::string(Call) + ":" + std::to_string(N);
      SCOPED_TRACE("B at " + Pause);
      TFifoDir F;
      const int Reader = open(F.Path("f").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(Reader, 0);
      TRunningNumtail B;
      StartNumtail(B, F.Path("B"), RunIn(F, "B", Pause));
      WaitForRun(B);
      const TRunResult RC = RunNumtail(F.Path("C"), RunIn(F, "C"));
      const TRunResult RB = FinishLettingGo(B);
      const std::string Read = ReadWithoutWaiting(Reader);
      close(Reader);
      for (const TRunResult* R : {&RB, &RC}) {
        if (R->ExitStatus == 0)
          ExpectNormalEnd(*R);
        else
          ExpectSharingViolation(*R, kSiteCreateOutput);
      }
      EXPECT_TRUE(RB.ExitStatus == 0 || RC.ExitStatus == 0) << "both writers were refused";
      std::vector<std::string> May;
      if (RB.ExitStatus == 0 && RC.ExitStatus == 0)
        May = {FromB + FromC, FromC + FromB};
      else if (RB.ExitStatus == 0)
        May = {FromB};
      else if (RC.ExitStatus == 0)
        May = {FromC};
      EXPECT_NE(std::find(May.begin(), May.end(), Read), May.end()) << "the reader got: " << Read;
    }
  }
}

// The run's own input, a FIFO, named again as "output.txt" is refused by
// what the name says, before any second open: the run never opens its
// input for writing, which would wake a reader waiting on it.
TEST_F(FifoRace, TheRunsOwnInputAsOutputTxtIsNeverOpenedForWriting) {
  TTempDir D;
  ASSERT_EQ(mkfifo(D.Path("f").c_str(), 0644), 0);
  ASSERT_EQ(symlink("f", D.Path("output.txt").c_str()), 0);
  D.Put("name", "f\n");
  TRunningNumtail Run;
  StartNumtail(
      Run, D.Dir,
      {.StdinPath = D.Path("name"), .ExtraEnv = {"NUMTAIL_PAUSE=open:2"}, .TimeoutSeconds = 20});
  ASSERT_TRUE(WaitUntilHolding(Run.Pid, D.Path("f")));
  const int Writer = open(D.Path("f").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(Writer, 0);
  EXPECT_EQ(write(Writer, "a 1\n", 4), 4);
  close(Writer);
  const bool Stopped = StopsBeforeItEnds(Run);
  const TRunResult R = FinishNumtail(Run);
  EXPECT_FALSE(Stopped) << "the run went on to open output.txt";
  ExpectSharingViolation(R, kSiteCreateOutput);
}

}  // namespace
