// FIFOs, named as the input or as "output.txt": a FIFO is a pipe between
// processes, and a run uses it as one. A run reading it waits for its
// writer; a run writing it needs a reader, or fails at once; a reading run
// and a writing run are a pipeline; of two writing runs the second is
// refused before it writes a byte. A run opens a FIFO only in the direction
// it uses, and a FIFO input only once "output.txt" has passed its checks, so
// no other program waiting on it is woken by a run that is then refused
// (shown in faulty/fifo_race_test.cpp, on every order of the two runs'
// calls). POSIX only: Windows has no FIFOs among its files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "harness.h"

namespace {

class Fifo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (IsWindowsBuild()) GTEST_SKIP() << "FIFOs are POSIX";
  }
};

// A program of the test's that writes Bytes into the file Name of Dir
// through a shell's >, and waits in that open while the FIFO has no reader.
void StartShellWriter(TRunningNumtail& Run, const std::string& Dir, const std::string& Name,
                      const std::string& Bytes) {
  StartNumtail(Run, Dir,
               {.Command = {"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", Bytes, Name},
                .TimeoutSeconds = 20});
}

// A FIFO named as the input is read as a pipe is: the run waits for its
// writer, however late it comes, and reads what it writes; a writer that
// goes without writing is the end of the data.
TEST_F(Fifo, AsTheInputWaitsForItsWriter) {
  struct TFifoCase {
    const char* What;
    std::string Written;
    std::string Output;
  };
  const TFifoCase Cases[] = {
      {"the writer writes lines", "a 1 b\n2 c\n", "a b 1 \r\nc 2 \r\n"},
      {"the writer writes nothing", "", ""},
  };
  for (const TFifoCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    ASSERT_EQ(mkfifo(D.Path("fifo").c_str(), 0644), 0);
    D.Put("output.txt", "keep\r\n");
    D.Put("name", "fifo\n");
    TRunningNumtail Run;
    StartNumtail(Run, D.Dir, {.StdinPath = D.Path("name"), .TimeoutSeconds = 20});
    // The run has the FIFO open and waits for its writer, with nothing
    // opened for writing yet.
    const bool Waiting = WaitUntilHolding(Run.Pid, D.Path("fifo"));
    const std::string Kept = D.Get("output.txt");
    const int Writer = OpenWriterOnceRead(D.Path("fifo"));
    if (Writer >= 0) {
      EXPECT_EQ(write(Writer, C.Written.data(), C.Written.size()),
                static_cast<ssize_t>(C.Written.size()));
      close(Writer);
    }
    TRunResult R = FinishNumtail(Run);
    EXPECT_TRUE(Waiting) << "the run did not wait for the FIFO's writer";
    EXPECT_GE(Writer, 0) << "nobody reads the FIFO";
    EXPECT_EQ(Kept, "keep\r\n");
    ExpectNormalEnd(R);
    EXPECT_EQ(D.Get("output.txt"), C.Output);
  }
}

// "output.txt" a FIFO with no reader cannot be opened (ENXIO: nobody is at
// the other end of the pipe), and the run does not wait. Another program's
// writer that waits for a reader there is not woken by the run: it goes on
// waiting, and gives its bytes to the reader that comes later.
TEST_F(Fifo, AsOutputTxtWithNoReaderFailsAtOnce) {
  for (const bool OtherWriter : {false, true}) {
    SCOPED_TRACE(OtherWriter ? "another program's writer waits on it" : "alone");
    TTempDir D;
    D.Put("in.txt", "a 1\n");
    ASSERT_EQ(mkfifo(D.Path("output.txt").c_str(), 0644), 0);
    TRunningNumtail Shell;
    if (OtherWriter) {
      StartShellWriter(Shell, D.Dir, "output.txt", "hello");
      ASSERT_TRUE(WaitUntilWaitingForFifoPartner(Shell.Pid));
    }
    TRunResult R = RunNumtail(D.Dir, {.Stdin = "in.txt\n", .TimeoutSeconds = 10});
    ExpectFailureReport(R, kSiteCreateOutput, "I/O error 233");
    struct stat St;
    ASSERT_EQ(lstat(D.Path("output.txt").c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
    if (!OtherWriter) continue;
    // Still in its open: no reader has come and gone under it.
    EXPECT_TRUE(WaitUntilWaitingForFifoPartner(Shell.Pid));
    const int Reader = open(D.Path("output.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    const TRunResult W = FinishNumtail(Shell);
    const std::string Got = ReadWithoutWaiting(Reader);
    close(Reader);
    EXPECT_EQ(W.ExitStatus, 0) << "the writer was woken and lost its reader, signal " << W.Signal;
    EXPECT_EQ(Got, "hello");
  }
}

// A run reading a FIFO and a run writing it through its "output.txt" are a
// pipeline: both end normally and the reader's "output.txt" is the
// writer's output, which a second pass leaves as it is. The writer may be a user who may write the
// FIFO but not read it, which no check of the writer may need.
TEST_F(Fifo, AReadingRunAndAWritingRunAreAPipeline) {
  struct TCase {
    const char* What;
    mode_t Mode;
    bool WriterUnprivileged;
  };
  const TCase Cases[] = {
      {"one user", 0644, false},
      {"a writer who may not read the FIFO", 0622, true},
  };
  const std::string Lines = "1 a 1 2 b\n2 c\n";
  const std::string Read = "a b 1 1 2 \r\nc 2 \r\n";
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TRunOptions WriterOptions{.TimeoutSeconds = 20};
    if (C.WriterUnprivileged) {
      std::string Why;
      if (geteuid() != 0) {
        std::cout << "[ SKIPPED  ] " << C.What
                  << ": needs root to run the writer as another user\n";
        continue;
      }
      if (!UnprivilegedUser(WriterOptions, Why)) {
        std::cout << "[ SKIPPED  ] " << C.What << ": " << Why << "\n";
        continue;
      }
    }
    TTempDir D;
    ASSERT_EQ(mkdir(D.Path("A").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(D.Path("B").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo(D.Path("f").c_str(), C.Mode), 0);
    ASSERT_EQ(chmod(D.Path("f").c_str(), C.Mode), 0);
    ASSERT_EQ(symlink("../f", D.Path("B/output.txt").c_str()), 0);
    D.Put("A/name", "../f\n");
    D.Put("B/in.txt", Lines);
    TRunningNumtail A;
    StartNumtail(A, D.Path("A"), {.StdinPath = D.Path("A/name"), .TimeoutSeconds = 20});
    ASSERT_TRUE(WaitUntilHolding(A.Pid, D.Path("f")));
    WriterOptions.Stdin = "in.txt\n";
    const TRunResult RB = RunNumtail(D.Path("B"), WriterOptions);
    const TRunResult RA = FinishNumtail(A);
    ExpectNormalEnd(RB);
    ExpectNormalEnd(RA);
    EXPECT_EQ(D.Get("A/output.txt"), Read);
    EXPECT_EQ(D.Get("B/in.txt"), Lines);
  }
}

// "output.txt" may be a FIFO that something reads. A run writing into it
// holds its lock, so a second run meanwhile is refused, and the reader gets
// the first run's lines whole. The first run is kept in its pass, after its
// first line, by its input, a FIFO whose writer is the test.
TEST_F(Fifo, AsOutputTxtTakesOneWritingRunAtATime) {
  TTempDir D;
  ASSERT_EQ(mkfifo(D.Path("output.txt").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(D.Path("feed").c_str(), 0644), 0);
  D.Put("small.txt", "1 s\n");
  const int Reader = open(D.Path("output.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(Reader, 0);
  // Read and write, so that opening it neither waits nor leaves the FIFO
  // without a writer while the run opens it.
  const int Feed = open(D.Path("feed").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(Feed, 0);
  const std::string Lines = "first 12 x 7\n", Rest = "9 z\n";
  ASSERT_EQ(write(Feed, Lines.data(), Lines.size()), static_cast<ssize_t>(Lines.size()));

  TRunningNumtail First;
  StartNumtail(First, D.Dir, {.Stdin = "feed\n", .TimeoutSeconds = 20});
  const bool InPass = WaitForStdout(First, kPrompt + kPassBegins);
  TRunResult Second;
  if (InPass) Second = RunNumtail(D.Dir, {.Stdin = "small.txt\n", .TimeoutSeconds = 10});
  EXPECT_EQ(write(Feed, Rest.data(), Rest.size()), static_cast<ssize_t>(Rest.size()));
  close(Feed);
  TRunResult FirstResult = FinishNumtail(First);
  ASSERT_TRUE(InPass) << FirstResult.Stderr;

  ExpectSharingViolation(Second, kSiteCreateOutput);
  ExpectNormalEnd(FirstResult);
  const std::string Read = ReadWithoutWaiting(Reader);
  close(Reader);
  EXPECT_EQ(Read, "first x 12 7 " + kCrLf + "z 9 " + kCrLf);
}

// A reader takes no lock, so a FIFO that another program holds locked is
// still read: that program's writer, already waiting when the run comes,
// gives its bytes to the run and ends normally.
TEST_F(Fifo, AsTheInputIsReadWhateverLockAnotherProgramHolds) {
  TTempDir D;
  ASSERT_EQ(mkfifo(D.Path("f").c_str(), 0644), 0);
  D.Put("name", "f\n");
  // The other program: a reader of its own with an exclusive lock, as
  // flock -x f ... takes it, which never reads.
  const int Holder = open(D.Path("f").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(Holder, 0);
  ASSERT_EQ(flock(Holder, LOCK_EX | LOCK_NB), 0);
  TRunningNumtail Shell;
  StartShellWriter(Shell, D.Dir, "f", "q 5 r\n");
  const TRunResult W = FinishNumtail(Shell);
  const TRunResult R = RunNumtail(D.Dir, {.StdinPath = D.Path("name"), .TimeoutSeconds = 20});
  close(Holder);
  EXPECT_EQ(W.ExitStatus, 0);
  ExpectNormalEnd(R);
  EXPECT_EQ(D.Get("output.txt"), "q r 5 \r\n");
}

}  // namespace
