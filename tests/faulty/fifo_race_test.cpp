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
//   those that ended with 0, each run's whole and apart;
// - a reading run refused at "output.txt", for each reason it can be, and a
//   writer of its FIFO: the refused run wakes no writer waiting in its open
//   (a later reader gets all of its bytes), and a numtail writer finds no
//   reader in it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// The ways a run reading the FIFO f is refused at "output.txt": each is
// decided before the run opens f, whose open would wake f's writer and whose
// close would then throw the writer's bytes away. The run's directory is R/.
struct TRefusal {
  const char* What;
  const char* Typed;  // the name R's run types
  const char* Message;
  // Makes R/output.txt; gives a descriptor the case holds until the run has
  // ended (a lock), or -1.
  int (*Make)(const TTempDir& D);
};

int LinkToTheFifo(const TTempDir& D) {
  EXPECT_EQ(symlink("../f", D.Path("R/output.txt").c_str()), 0);
  return -1;
}
int OldFile(const TTempDir& D) {
  D.Put("R/output.txt", "old\n");
  return -1;
}
int ReadOnlyFile(const TTempDir& D) {
  OldFile(D);
  EXPECT_EQ(chmod(D.Path("R/output.txt").c_str(), 0444), 0);
  return -1;
}
int Directory(const TTempDir& D) {
  EXPECT_EQ(mkdir(D.Path("R/output.txt").c_str(), 0755), 0);
  return -1;
}
int FifoWithNoReader(const TTempDir& D) {
  EXPECT_EQ(mkfifo(D.Path("R/output.txt").c_str(), 0644), 0);
  return -1;
}
// Locked as a writing run locks its "output.txt".
int HeldByAnotherRun(const TTempDir& D) {
  OldFile(D);
  const int Fd = open(D.Path("R/output.txt").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(Fd, 0);
  EXPECT_EQ(flock(Fd, LOCK_EX | LOCK_NB), 0);
  return Fd;
}

const TRefusal kRefusals[] = {
    {"its own input, typed as output.txt", "output.txt\n", "I/O error 32", LinkToTheFifo},
    {"its own input, output.txt a link to it", "../f\n", "I/O error 32", LinkToTheFifo},
    {"output.txt read-only", "../f\n", "File access denied", ReadOnlyFile},
    {"output.txt a directory", "../f\n", "File access denied", Directory},
    {"output.txt a FIFO with no reader", "../f\n", "I/O error 233", FifoWithNoReader},
    {"output.txt held by another run", "../f\n", "I/O error 32", HeldByAnotherRun},
};

// f, R/ for the refused run, and B/ for a writing run whose output.txt is f.
struct TRefusalDir {
  TTempDir D;
  int Held = -1;
  explicit TRefusalDir(const TRefusal& C) {
    EXPECT_EQ(mkfifo(D.Path("f").c_str(), 0644), 0);
    for (const char* Dir : {"R", "B"}) EXPECT_EQ(mkdir(D.Path(Dir).c_str(), 0755), 0);
    D.Put("R/name", C.Typed);
    D.Put("B/name", "in.txt\n");
    D.Put("B/in.txt", kLines);
    EXPECT_EQ(symlink("../f", D.Path("B/output.txt").c_str()), 0);
    Held = C.Make(D);
  }
  ~TRefusalDir() {
    if (Held >= 0) close(Held);
    chmod(D.Path("R/output.txt").c_str(), 0644);
  }
};

void ExpectRefused(const TRefusal& C, const TRefusalDir& F, const TRunResult& R) {
  ExpectFailureReport(R, kSiteCreateOutput, C.Message);
  struct stat St;
  if (lstat(F.D.Path("R/output.txt").c_str(), &St) == 0 && S_ISREG(St.st_mode)) {
    EXPECT_EQ(F.D.Get("R/output.txt"), "old\n");
  }
}

TRunOptions RunOf(const TRefusalDir& F, const std::string& Dir, const std::string& Pause) {
  TRunOptions O{.StdinPath = F.D.Path(Dir + "/name"), .TimeoutSeconds = 20};
  if (!Pause.empty()) O.ExtraEnv = {"NUMTAIL_PAUSE=" + Pause};
  return O;
}

// One meeting of a refused run R and a shell writer W of f, W there first
// or coming while R is stopped at its pause. R ends with its refusal, and W
// still waits: a later reader gets all of its bytes, and W then ends with
// status 0.
void MeetAShellWriter(const TRefusal& C, bool WriterFirst, const std::string& Pause) {
  TRefusalDir F(C);
  TRunningNumtail R, W;
  const TRunOptions Writer{.Command = {"/bin/sh", "-c", "printf '%s' \"$0\" > f", kLines},
                           .TimeoutSeconds = 20};
  if (WriterFirst) {
    StartNumtail(W, F.D.Dir, Writer);
    ASSERT_TRUE(WaitUntilWaitingForFifoPartner(W.Pid));
  }
  StartNumtail(R, F.D.Path("R"), RunOf(F, "R", Pause));
  WaitForRun(R, F.D.Path("f"));
  if (!WriterFirst) StartNumtail(W, F.D.Dir, Writer);
  ExpectRefused(C, F, FinishLettingGo(R));
  EXPECT_TRUE(WaitUntilWaitingForFifoPartner(W.Pid)) << "the refused run woke the writer";
  const int Reader = open(F.D.Path("f").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const TRunResult RW = FinishNumtail(W);
  EXPECT_EQ(ReadWithoutWaiting(Reader), kLines) << "the writer's bytes were thrown away";
  close(Reader);
  EXPECT_EQ(RW.ExitStatus, 0);
}

// One meeting of a refused run R and a numtail writer B whose output.txt is
// f, one of them stopped at its pause while the other runs. R never reads
// f, so B finds no reader and fails with 233: a writer that ended with
// status 0 would have lost its lines to a reader that was refused.
void MeetANumtailWriter(const TRefusal& C, bool WriterStopped, const std::string& Pause) {
  TRefusalDir F(C);
  TRunningNumtail R, B;
  TRunResult RR, RB;
  if (WriterStopped) {
    StartNumtail(B, F.D.Path("B"), RunOf(F, "B", Pause));
    WaitForRun(B);
    StartNumtail(R, F.D.Path("R"), RunOf(F, "R", ""));
    WaitForRun(R, F.D.Path("f"));
    RB = FinishLettingGo(B);
    RR = FinishLettingGo(R);
  } else {
    StartNumtail(R, F.D.Path("R"), RunOf(F, "R", Pause));
    WaitForRun(R, F.D.Path("f"));
    StartNumtail(B, F.D.Path("B"), RunOf(F, "B", ""));
    WaitForRun(B);
    RR = FinishLettingGo(R);
    RB = FinishLettingGo(B);
  }
  ExpectRefused(C, F, RR);
  ExpectFailureReport(RB, kSiteCreateOutput, "I/O error 233");
  EXPECT_EQ(F.D.Get("B/in.txt"), kLines);
}

// Meets every refusal with Meet, each way round (its flag true and false,
// told in the trace by IfTrue and IfFalse), with the stopped run at each of
// its first calls.
void MeetEveryRefusal(void (*Meet)(const TRefusal&, bool, const std::string&), const char* IfTrue,
                      const char* IfFalse) {
  for (const TRefusal& C : kRefusals)
    for (const bool Flag : {true, false})
      for (const char* Call : kCalls)
        for (int N = 1; N <= kFirstCalls; ++N) {
          const std::string Pause = std::string(Call) + ":" + std::to_string(N);
          SCOPED_TRACE(std::string(C.What) + (Flag ? IfTrue : IfFalse) + Pause);
          Meet(C, Flag, Pause);
        }
}

// Each refusal, with the writer there first or coming while the refused run
// is stopped at each of its calls.
TEST_F(FifoRace, ARunRefusedAtOutputTxtWakesNoShellWriterOfItsInput) {
  MeetEveryRefusal(MeetAShellWriter, ", writer first, the run at ", ", writer later, the run at ");
}

// Each refusal, with the writer or the refused run stopped at each of its
// calls while the other runs.
TEST_F(FifoRace, ARunRefusedAtOutputTxtTakesNoLinesFromANumtailWriter) {
  MeetEveryRefusal(MeetANumtailWriter, ", the writer at ", ", the run at ");
}

// What can still fail once "output.txt" has been opened ahead of a FIFO
// input is the FIFO's own open, with a system error no check by name
// foresees. The run then reports the input's failure, and leaves
// "output.txt" as it found it: an existing one not truncated, a missing one
// not created.
TEST_F(FifoRace, AFailedOpenOfTheFifoLeavesOutputTxtAsItFoundIt) {
  for (const bool Existing : {true, false}) {
    SCOPED_TRACE(Existing ? "output.txt there" : "no output.txt");
    TTempDir D;
    ASSERT_EQ(mkfifo(D.Path("f").c_str(), 0644), 0);
    D.Put("name", "f\n");
    if (Existing) D.Put("output.txt", "old\n");
    // The first open is output.txt's, which finds none when it is missing.
    const std::string Fail = "NUMTAIL_FAIL=open:2:" + std::to_string(EMFILE);
    const TRunResult R =
        RunNumtail(D.Dir, {.StdinPath = D.Path("name"), .ExtraEnv = {Fail}, .TimeoutSeconds = 20});
    ExpectFailureReport(R, kSiteOpenInput, "Too many open files");
    EXPECT_EQ(D.Exists("output.txt"), Existing);
    if (Existing) {
      EXPECT_EQ(D.Get("output.txt"), "old\n");
    }
  }
}

// A FIFO input the run may not read is refused by what its name says,
// before "output.txt" is opened ahead of it: the run makes no open at all
// (a pause at the first is never reached), so a reader of a FIFO
// "output.txt" would not be woken with nothing to read.
TEST_F(FifoRace, AFifoInputThatMayNotBeReadIsRefusedBeforeAnyOpen) {
  TTempDir D;
  TRunOptions O{.ExtraEnv = {"NUMTAIL_PAUSE=open:1"}, .TimeoutSeconds = 20};
  std::string Why;
  if (!UnprivilegedUser(O, Why)) GTEST_SKIP() << Why;
  ASSERT_EQ(chmod(D.Dir.c_str(), 0777), 0);
  ASSERT_EQ(mkfifo(D.Path("f").c_str(), 0600), 0);
  ASSERT_EQ(chmod(D.Path("f").c_str(), 0200), 0);
  D.Put("name", "f\n");
  D.Put("output.txt", "old\n");
  ASSERT_EQ(chmod(D.Path("output.txt").c_str(), 0666), 0);
  O.StdinPath = D.Path("name");
  TRunningNumtail Run;
  StartNumtail(Run, D.Dir, O);
  const bool Stopped = StopsBeforeItEnds(Run);
  const TRunResult R = FinishNumtail(Run);
  EXPECT_FALSE(Stopped) << "the run opened output.txt before it found the FIFO unreadable";
  ExpectFailureReport(R, kSiteOpenInput, "File access denied");
  EXPECT_EQ(D.Get("output.txt"), "old\n");
}

}  // namespace
