// Two runs on one FIFO: run A reads it as its input, run B writes it as its
// "output.txt" (a symbolic link to it). Whichever order they meet in, one is
// refused with 32 before it has opened the FIFO in the direction that would
// wake the other, and the other goes on as if it had not been there: a
// reader keeps waiting for its writer, a writer's lines reach its reader.
// Each order is forced by stopping one run just before a named system call
// (NUMTAIL_PAUSE of the test-only program numtail_faulty) while the other
// comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "harness.h"

namespace {

const std::string kLines = "a 1 b\n2 c\n";
const std::string kOutput = "a b 1 \r\nc 2 \r\n";

// The directory of the two runs: the FIFO f, A/ whose run types "../f", and
// B/ whose run reads B/in.txt (or the FIFO B/feed) into output.txt -> ../f.
struct TFifoPair {
  TTempDir D;
  TFifoPair() {
    EXPECT_EQ(mkfifo(D.Path("f").c_str(), 0644), 0);
    EXPECT_EQ(mkdir(D.Path("A").c_str(), 0755), 0);
    EXPECT_EQ(mkdir(D.Path("B").c_str(), 0755), 0);
    EXPECT_EQ(symlink("../f", D.Path("B/output.txt").c_str()), 0);
    EXPECT_EQ(mkfifo(D.Path("B/feed").c_str(), 0644), 0);
    D.Put("A/name", "../f\n");
    D.Put("B/name", "in.txt\n");
    D.Put("B/feed-name", "feed\n");
    D.Put("B/in.txt", kLines);
  }
  std::string A() const { return D.Path("A"); }
  std::string B() const { return D.Path("B"); }
  int Open(const std::string& Name, int Flags) const {
    return open(D.Path(Name).c_str(), Flags | O_CLOEXEC);
  }
};

TRunOptions Pausing(const std::string& StdinPath, const std::string& Call) {
  return {.StdinPath = StdinPath, .ExtraEnv = {"NUMTAIL_PAUSE=" + Call}, .TimeoutSeconds = 20};
}

// The process state from /proc/PID/stat: 'T' once it has stopped itself,
// 'Z' once it has ended, 0 when it is gone.
char ProcessState(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
  const std::size_t Paren = Text.rfind(')');
  return Paren == std::string::npos || Paren + 2 >= Text.size() ? 0 : Text[Paren + 2];
}

// True once the run has stopped at its pause; false when it ends first or
// is still going after a few seconds (it waits somewhere before the pause).
// A run that did not stop is killed, so that the test can still finish it.
bool StoppedAtPause(TRunningNumtail& Run) {
  for (const long Until = NowMs() + 5000; NowMs() < Until; usleep(5 * 1000)) {
    const char State = ProcessState(Run.Pid);
    if (State == 'T') return true;
    if (State == 'Z' || State == 0) return false;
  }
  kill(Run.Pid, SIGKILL);
  return false;
}

class FifoRace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (IsWindowsBuild()) GTEST_SKIP() << "FIFOs are POSIX";
  }
};

// A has opened the FIFO, not yet locked it, when B comes: B takes the lock
// and writes, A is refused at its lock, and B's lines reach the FIFO's other
// reader whole, none of them taken by A.
TEST_F(FifoRace, TheReaderHasOpenedButNotLockedWhenTheWriterComes) {
  TFifoPair P;
  const int Reader = P.Open("f", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(Reader, 0);
  // B's input is a FIFO of the test's, which keeps B in its pass after its
  // first line.
  const int Feed = P.Open("B/feed", O_RDWR);
  ASSERT_GE(Feed, 0);
  const std::string First = kLines.substr(0, kLines.find('\n') + 1);
  const std::string Rest = kLines.substr(First.size());
  ASSERT_EQ(write(Feed, First.data(), First.size()), static_cast<ssize_t>(First.size()));
  TRunningNumtail A;
  StartNumtail(A, P.A(), Pausing(P.D.Path("A/name"), "flock:1"));
  const bool Paused = StoppedAtPause(A);
  TRunningNumtail B;
  bool BInPass = false;
  if (Paused) {
    StartNumtail(B, P.B(), {.StdinPath = P.D.Path("B/feed-name"), .TimeoutSeconds = 20});
    BInPass = WaitForStdout(B, kPrompt + kPassBegins);
    ResumeNumtail(A);
  }
  const TRunResult RA = FinishNumtail(A);
  ASSERT_TRUE(Paused) << "A waited before it locked the FIFO";
  EXPECT_EQ(write(Feed, Rest.data(), Rest.size()), static_cast<ssize_t>(Rest.size()));
  close(Feed);
  const TRunResult RB = FinishNumtail(B);
  ASSERT_TRUE(BInPass) << RB.Stderr;
  ExpectSharingViolation(RA, kSiteOpenInput);
  ExpectNormalEnd(RB);
  EXPECT_EQ(ReadWithoutWaiting(Reader), kOutput);
  close(Reader);
  EXPECT_FALSE(P.D.Exists("A/output.txt"));
}

// A holds its lock, stopped just before it waits for a writer, when B
// comes: B is refused without having opened the FIFO for writing (had it
// opened and gone, A would take that for its writer's end and pass with no
// lines), and A goes on waiting for its own writer and reads its lines.
TEST_F(FifoRace, TheReaderHoldsItsLockWhenTheWriterComes) {
  TFifoPair P;
  TRunningNumtail A;
  StartNumtail(A, P.A(), Pausing(P.D.Path("A/name"), "poll:1"));
  const bool Paused = StoppedAtPause(A);
  TRunResult RB;
  if (Paused) {
    RB = RunNumtail(P.B(), {.StdinPath = P.D.Path("B/name"), .TimeoutSeconds = 20});
    ResumeNumtail(A);
    // A waits on: a writer of the test's, coming late, is the one it reads.
    usleep(200 * 1000);
    const int Writer = P.Open("f", O_WRONLY | O_NONBLOCK);
    EXPECT_GE(Writer, 0) << "A no longer reads the FIFO";
    if (Writer >= 0) {
      EXPECT_EQ(write(Writer, kLines.data(), kLines.size()), static_cast<ssize_t>(kLines.size()));
      close(Writer);
    }
  }
  const TRunResult RA = FinishNumtail(A);
  ASSERT_TRUE(Paused) << "A waited before it locked the FIFO";
  ExpectSharingViolation(RB, kSiteCreateOutput);
  ExpectNormalEnd(RA);
  EXPECT_EQ(P.D.Get("A/output.txt"), kOutput);
  EXPECT_EQ(P.D.Get("B/in.txt"), kLines);
}

// B holds its lock, stopped just before it reads its input, when A comes:
// A is refused at its lock, and B's lines reach the FIFO's reader whole.
TEST_F(FifoRace, TheWriterHoldsItsLockWhenTheReaderComes) {
  TFifoPair P;
  const int Reader = P.Open("f", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(Reader, 0);
  TRunningNumtail B;
  StartNumtail(B, P.B(), Pausing(P.D.Path("B/name"), "read:2"));
  const bool Paused = StoppedAtPause(B);
  TRunResult RA;
  if (Paused) {
    RA = RunNumtail(P.A(), {.StdinPath = P.D.Path("A/name"), .TimeoutSeconds = 20});
    ResumeNumtail(B);
  }
  const TRunResult RB = FinishNumtail(B);
  ASSERT_TRUE(Paused) << "B did not reach the read of its input";
  ExpectSharingViolation(RA, kSiteOpenInput);
  ExpectNormalEnd(RB);
  EXPECT_EQ(ReadWithoutWaiting(Reader), kOutput);
  close(Reader);
  EXPECT_FALSE(P.D.Exists("A/output.txt"));
}

}  // namespace
