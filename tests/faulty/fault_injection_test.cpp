// Fault injection: numtail_faulty fails the N-th system call (NUMTAIL_FAIL=
// "N:errno") or the N-th allocation (NUMTAIL_FAIL_ALLOC=N). Every call of a
// run is failed in turn, one run each, and every run must end with the exact
// report for its site and code, status 1, the input untouched and
// "output.txt" either untouched or holding only the whole 128-byte blocks
// written before the failure.
//
// The expected calls are worked out here from the rules of the text files
// (128-byte reads and writes, a line up to LF, the output written only in
// whole blocks and at close) and of the sharing rule (a regular file is
// locked after its checks, "output.txt" truncated after its lock), not taken
// from the program. A lock that the file system refuses does not fail the
// run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "failure_sites.h"
#include "harness.h"
#include "os_posix_errors.h"

namespace {

const std::string kOldOutput = "old output.txt\r\n";
const std::string kInputName = "in.txt";

// One system call of a run and what the run leaves behind when it fails.
struct TCall {
  std::string What;
  std::uint32_t Site;
  std::string Stdout;  // standard output up to the failure
  std::string Output;  // "output.txt" after the failure
  bool OutputWritten;  // its last, partial, block is out: the failure is later
  bool Lock = false;   // a lock: refused, the run goes on
};

// The calls of one run, built in order, and the end state of a run in
// which nothing fails.
struct TPlan {
  std::string Name;
  std::string Stdin;
  std::string StdoutPath;  // "/dev/null" for a character device
  std::vector<TCall> Calls;
  std::string Stdout;
  std::string Output = kOldOutput;
  std::string OutputBuffer;
  bool OutputWritten = false;
};

void Call(TPlan& P, const std::string& What, std::uint32_t Site, bool Lock = false) {
  P.Calls.push_back({What, Site, P.Stdout, P.Output, P.OutputWritten, Lock});
}

void WriteStdout(TPlan& P, const std::string& Text, std::uint32_t Site) {
  Call(P, "write stdout", Site);
  P.Stdout += Text;
}

// Bytes for "output.txt": each 128 that fill its buffer are one write.
void WriteOutput(TPlan& P, const std::string& Bytes, std::uint32_t Site) {
  for (char C : Bytes) {
    P.OutputBuffer += C;
    if (P.OutputBuffer.size() == 128) {
      Call(P, "write output block", Site);
      P.Output += P.OutputBuffer;
      P.OutputBuffer.clear();
    }
  }
}

// A line of the input file: its text, its line end, and the words written
// for it with the site of each write.
struct TInputLine {
  std::string Text;
  std::string End;
  std::vector<std::pair<std::string, std::uint32_t>> Words;
};

std::string InputBytes(const std::vector<TInputLine>& Lines) {
  std::string S;
  for (const TInputLine& L : Lines) S += L.Text + L.End;
  return S;
}

// The pass over Lines: a read wherever the 128-byte buffer runs out (at
// each multiple of 128 and once more at the end), charged to the end-of-file
// test when it falls at a line start and to the line's read otherwise.
void Pass(TPlan& P, const std::vector<TInputLine>& Lines) {
  const std::size_t Size = InputBytes(Lines).size();
  std::size_t Start = 0;
  for (const TInputLine& L : Lines) {
    const std::size_t End = Start + L.Text.size() + L.End.size();
    for (std::size_t X = Start; X < End; ++X)
      if (X % 128 == 0) Call(P, "read input", X == Start ? kSiteEndOfText : kSiteReadLine);
    if (End == Size && L.End.empty()) Call(P, "read input (end)", kSiteReadLine);
    for (const auto& [Word, Site] : L.Words) WriteOutput(P, Word + " ", Site);
    WriteOutput(P, "\r\n", kSiteLineEnd);
    Start = End;
  }
  if (Lines.empty() || !Lines.back().End.empty()) Call(P, "read input (end)", kSiteEndOfText);
}

void OpenBoth(TPlan& P) {
  Call(P, "open input", kSiteOpenInput);
  Call(P, "fstat input", kSiteOpenInput);
  Call(P, "lock input", kSiteOpenInput, true);
  Call(P, "open output", kSiteCreateOutput);
  Call(P, "fstat output", kSiteCreateOutput);
  Call(P, "lock output", kSiteCreateOutput, true);
  Call(P, "truncate output", kSiteCreateOutput);
  P.Output.clear();
}

void CloseAll(TPlan& P) {
  Call(P, "close input", kSiteCloseInput);
  if (!P.OutputBuffer.empty()) {
    Call(P, "write output rest", kSiteCloseOutput);
    P.Output += P.OutputBuffer;
    P.OutputBuffer.clear();
  }
  P.OutputWritten = true;
  Call(P, "close output", kSiteCloseOutput);
  Call(P, "close stdout", kSiteCloseStandardOutput);
}

// The input of the normal run. Its lengths are chosen so that a read falls
// inside a line and each kind of write fills the output buffer: output
// bytes 128, 256, 384 and 512 fall in a word in front of the first number,
// a word behind it, a number and a line end.
std::vector<TInputLine> PassLines() {
  const std::string Lead(150, 'L'), Rot(110, 'R'), Num(100, '5'), Pad(105, 'p');
  constexpr auto W = kSiteWriteWord, N = kSiteWriteNumber;
  return {
      // Output bytes 0-269: a word across 128, another behind a number across
      // 256; the input read at 128 and 256 falls inside the line.
      {Lead + " 7 " + Rot + " 8 x", "\r\n", {{Lead, W}, {Rot, W}, {"x", W}, {"7", N}, {"8", N}}},
      // 270-377.
      {Pad, "\n", {{Pad, W}}},
      // 378-482: a number across 384.
      {"9 " + Num, "\r\n", {{"9", N}, {Num, N}}},
      // 483-510, then the line end across 512.
      {"abc " + std::string(23, 'q'), "\n", {{"abc", W}, {std::string(23, 'q'), W}}},
      {"", "\n", {}},
      // The last line has no line end.
      {"a 1 b", "", {{"a", W}, {"b", W}, {"1", N}}},
  };
}

TPlan NormalPlan(bool CharDevice) {
  TPlan P;
  P.Name = CharDevice ? "pass, stdout a device" : "pass, stdout a pipe";
  P.Stdin = kInputName + "\n";
  P.StdoutPath = CharDevice ? "/dev/null" : "";
  WriteStdout(P, kPrompt, CharDevice ? kSitePrompt : kSitePromptFlush);
  Call(P, "read stdin", kSiteReadName);
  OpenBoth(P);
  WriteStdout(P, kPassBegins, CharDevice ? kSitePassBegins : kSitePassBeginsFlush);
  Pass(P, PassLines());
  CloseAll(P);
  return P;
}

TPlan RefusalPlan(bool CharDevice, bool EmptyName) {
  TPlan P;
  P.Name = std::string(EmptyName ? "empty name" : "missing file") +
           (CharDevice ? ", stdout a device" : ", stdout a pipe");
  P.Stdin = EmptyName ? "" : "missing.txt\n";
  P.StdoutPath = CharDevice ? "/dev/null" : "";
  WriteStdout(P, kPrompt, CharDevice ? kSitePrompt : kSitePromptFlush);
  Call(P, "read stdin", kSiteReadName);
  // On a pipe the refusal stays in the buffer until standard output closes.
  const std::uint32_t Site = !CharDevice ? kSiteCloseStandardOutput
                             : EmptyName ? kSiteEmptyName
                                         : kSiteNoSuchFile;
  WriteStdout(P, (EmptyName ? kEmptyName : kNoSuchFile) + "\r\n", Site);
  Call(P, "close stdout", kSiteCloseStandardOutput);
  return P;
}

std::vector<TPlan> AllPlans() {
  return {NormalPlan(false),       NormalPlan(true),          RefusalPlan(false, true),
          RefusalPlan(true, true), RefusalPlan(false, false), RefusalPlan(true, false)};
}

// A fresh directory with the input and an old "output.txt".
struct TFixture {
  TTempDir Dir;
  std::string Input = InputBytes(PassLines());
  TFixture() {
    Dir.Put(kInputName, Input);
    Dir.Put("output.txt", kOldOutput);
  }
};

TRunResult RunPlan(const TFixture& F, const TPlan& P, const std::string& Env) {
  TRunOptions O{.Stdin = P.Stdin, .StdoutPath = P.StdoutPath, .ExtraEnv = {Env}};
  return RunNumtail(F.Dir.Dir, O);
}

void ExpectUntouchedInput(const TFixture& F) { EXPECT_EQ(F.Dir.Get(kInputName), F.Input); }

void ExpectOutput(const TFixture& F, const TCall& C) {
  const std::string& Expected = C.Output;
  const std::string Got = F.Dir.Get("output.txt");
  if (Got != kOldOutput && !C.OutputWritten) {
    EXPECT_EQ(Got.size() % 128, 0u) << "output.txt holds a partial block";
  }
  EXPECT_EQ(Got.size(), Expected.size());
  EXPECT_TRUE(Got == Expected) << "output.txt differs";
}

// A run in which nothing fails, for the end of each sweep: it ends
// normally with the plan's whole output. Standard output that is a device
// leaves nothing to compare.
void ExpectWholePass(const TFixture& F, const TPlan& P, const TRunResult& R) {
  ExpectNormalEnd(R, P.StdoutPath.empty() ? P.Stdout : "");
  EXPECT_EQ(F.Dir.Get("output.txt"), P.Output + P.OutputBuffer);
  ExpectUntouchedInput(F);
}

struct TCode {
  int Errno;
  std::string Message;
};
void PrintTo(const TCode& Code, std::ostream* Os) { *Os << "errno " << Code.Errno; }

// Every call of every run, failed in turn with a few codes.
class FailEachCall : public ::testing::TestWithParam<TCode> {};

TEST_P(FailEachCall, GivesTheReportOfItsSite) {
  const TCode& Code = GetParam();
  for (const TPlan& P : AllPlans()) {
    for (std::size_t N = 1; N <= P.Calls.size(); ++N) {
      const TCall& C = P.Calls[N - 1];
      SCOPED_TRACE(P.Name + ": call " + std::to_string(N) + ", " + C.What);
      TFixture F;
      TRunResult R =
          RunPlan(F, P, "NUMTAIL_FAIL=" + std::to_string(N) + ":" + std::to_string(Code.Errno));
      if (C.Lock) {
        ExpectWholePass(F, P, R);
        if (HasFailure()) return;
        continue;
      }
      ExpectFailureReport(R, C.Site, Code.Message);
      if (P.StdoutPath.empty()) {
        EXPECT_EQ(R.Stdout, C.Stdout);
      }
      ExpectOutput(F, C);
      ExpectUntouchedInput(F);
      if (HasFailure()) return;  // one broken call is enough to read
    }
    // One call past the last: the run has no call left to fail.
    SCOPED_TRACE(P.Name + ": no call fails");
    TFixture F;
    TRunResult R = RunPlan(
        F, P,
        "NUMTAIL_FAIL=" + std::to_string(P.Calls.size() + 1) + ":" + std::to_string(Code.Errno));
    ExpectWholePass(F, P, R);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FailEachCall,
    ::testing::Values(TCode{EACCES, "File access denied"}, TCode{ENOSPC, "I/O error 112"},
                      TCode{ENOTDIR, "Invalid filename"}, TCode{EIO, "I/O error 1117"}),
    [](const auto& Info) { return "errno" + std::to_string(Info.param.Errno); });

// The message of every errno the system layer knows, one it does not, and
// a failure that names no errno at all.
const TCode kErrnoMessages[] = {
    {0, "I/O error 31"},
    {ENOENT, "File not found"},
    {ENOTDIR, "Invalid filename"},
    {EMFILE, "Too many open files"},
    {ENFILE, "Too many open files"},
    {EACCES, "File access denied"},
    {EPERM, "File access denied"},
    {EISDIR, "File access denied"},
    {EROFS, "File access denied"},
    {EBADF, "I/O error 6"},
    {ENOMEM, "I/O error 8"},
    {ENODEV, "I/O error 20"},
    {ETXTBSY, "I/O error 32"},
    {ENOLCK, "I/O error 36"},
    {EOPNOTSUPP, "I/O error 50"},
    {EEXIST, "I/O error 80"},
    {EINVAL, "I/O error 87"},
    {ENOSPC, "I/O error 112"},
    {EDQUOT, "I/O error 112"},
    {ENOSYS, "I/O error 120"},
    {EBUSY, "I/O error 170"},
    {ENAMETOOLONG, "I/O error 206"},
    {EFBIG, "I/O error 223"},
    {EPIPE, "I/O error 232"},
    {ENXIO, "I/O error 233"},
    {EFAULT, "I/O error 998"},
    {ESTALE, "I/O error 1006"},
    {EIO, "I/O error 1117"},
    {ETIMEDOUT, "I/O error 1460"},
    {ELOOP, "I/O error 1921"},
    {EDOM, "I/O error 100033"},
};

// The two rows that a read or a write hides, since there the call is made
// again: an open is never made again, so its failure shows them.
const TCode kRetriedErrnoMessages[] = {
    {EINTR, "I/O error 995"},
    {EAGAIN, "I/O error 32"},
};

// Every errno the system layer knows, one it does not, and a failure that
// names no errno at all, on the prompt.
TEST(FaultCodes, EachErrnoGivesItsMessage) {
  for (const TCode& Code : kErrnoMessages) {
    SCOPED_TRACE("errno " + std::to_string(Code.Errno));
    TFixture F;
    TRunResult R = RunPlan(F, NormalPlan(false), "NUMTAIL_FAIL=1:" + std::to_string(Code.Errno));
    ExpectFailureReport(R, kSitePromptFlush, Code.Message);
    EXPECT_EQ(R.Stdout, "");
    EXPECT_EQ(F.Dir.Get("output.txt"), kOldOutput);
  }
}

// An interrupted read or write is repeated, and so is one that would block
// (a stream inherited non-blocking), after waiting for the stream: the run
// goes on as if nothing had happened.
TEST(FaultCodes, InterruptedOrWouldBlockReadOrWriteIsRepeated) {
  const TPlan P = NormalPlan(false);
  for (int Errno : {EINTR, EAGAIN}) {
    for (std::size_t N = 1; N <= P.Calls.size(); ++N) {
      const std::string& What = P.Calls[N - 1].What;
      if (What.rfind("read", 0) != 0 && What.rfind("write", 0) != 0) continue;
      SCOPED_TRACE("errno " + std::to_string(Errno) + ", call " + std::to_string(N) + ", " + What);
      TFixture F;
      ExpectWholePass(
          F, P, RunPlan(F, P, "NUMTAIL_FAIL=" + std::to_string(N) + ":" + std::to_string(Errno)));
    }
  }
}

std::size_t CallNumber(const TPlan& P, const std::string& What) {
  for (std::size_t N = 1; N <= P.Calls.size(); ++N)
    if (P.Calls[N - 1].What == What) return N;
  return 0;
}

// The retried errnos at the open of the input, which is never made again.
TEST(FaultCodes, InterruptedOrWouldBlockOpenGivesItsCode) {
  const TPlan P = NormalPlan(false);
  const std::size_t N = CallNumber(P, "open input");
  ASSERT_NE(N, 0u);
  for (const TCode& Code : kRetriedErrnoMessages) {
    SCOPED_TRACE("errno " + std::to_string(Code.Errno));
    TFixture F;
    TRunResult R =
        RunPlan(F, P, "NUMTAIL_FAIL=" + std::to_string(N) + ":" + std::to_string(Code.Errno));
    ExpectFailureReport(R, kSiteOpenInput, Code.Message);
    EXPECT_EQ(R.Stdout, P.Calls[N - 1].Stdout);
    EXPECT_EQ(F.Dir.Get("output.txt"), kOldOutput);
    ExpectUntouchedInput(F);
  }
}

// Every row of the layer's errno table is one that the two tables above
// check, so that a row added there without its expected message is seen.
TEST(FaultCodes, EveryRowOfTheErrnoTableIsChecked) {
  std::set<int> Checked;
  for (const TCode& Code : kErrnoMessages) Checked.insert(Code.Errno);
  for (const TCode& Code : kRetriedErrnoMessages) Checked.insert(Code.Errno);
  for (const os::TErrnoCode& Row : os::kErrnoCodes)
    EXPECT_TRUE(Checked.count(Row.Errno))
        << "errno " << Row.Errno << " (Windows code " << Row.Code << ") has no expected message";
}

// A lock that another process holds (EWOULDBLOCK) is the sharing violation,
// at the open of its file and before anything is truncated. A lock that the
// file system refuses lets the run go on, and the rule within the process
// still holds: naming "output.txt" itself is refused all the same.
TEST(FaultLocks, HeldByAnotherIsASharingViolationRefusedGoesOn) {
  const TPlan P = NormalPlan(false);
  for (const char* What : {"lock input", "lock output"}) {
    const std::size_t N = CallNumber(P, What);
    ASSERT_GT(N, 0u);
    const TCall& C = P.Calls[N - 1];
    {
      SCOPED_TRACE(std::string(What) + " held by another");
      TFixture F;
      TRunResult R =
          RunPlan(F, P, "NUMTAIL_FAIL=" + std::to_string(N) + ":" + std::to_string(EWOULDBLOCK));
      ExpectSharingViolation(R, C.Site);
      EXPECT_EQ(F.Dir.Get("output.txt"), kOldOutput);
      ExpectUntouchedInput(F);
    }
    for (int Errno : {ENOLCK, EOPNOTSUPP, EINVAL}) {
      SCOPED_TRACE(std::string(What) + " refused with errno " + std::to_string(Errno));
      TFixture F;
      ExpectWholePass(
          F, P, RunPlan(F, P, "NUMTAIL_FAIL=" + std::to_string(N) + ":" + std::to_string(Errno)));
    }
  }
  SCOPED_TRACE("the lock refused, output.txt named as the input");
  TFixture F;
  TRunResult R = RunNumtail(
      F.Dir.Dir, {.Stdin = "output.txt\n",
                  .ExtraEnv = {"NUMTAIL_FAIL=" + std::to_string(CallNumber(P, "lock input")) + ":" +
                               std::to_string(ENOLCK)}});
  ExpectFailureReport(R, kSiteCreateOutput, "I/O error 32");
  EXPECT_EQ(F.Dir.Get("output.txt"), kOldOutput);
}

// A file the rule refuses is refused by what its name says, before it is
// opened: the run never makes the open (a pause there is never reached), so
// nothing it would tell the file's other users (a FIFO's other side) is
// told. The input written by standard output, "output.txt" named as the
// input, and a read-only "output.txt".
TEST(FaultLocks, ARefusedFileIsNeverOpened) {
  struct TRefusedCase {
    const char* What;
    std::string Typed;
    bool StdoutIntoInput;
    mode_t OutputMode;  // chmod of output.txt; 0: left as it is
    const char* Pause;  // the open the refusal must come before
    std::uint32_t Site;
    const char* Message;
  };
  const TRefusedCase Cases[] = {
      {"the input written by standard output", kInputName + "\n", true, 0, "open:1", kSiteOpenInput,
       "I/O error 32"},
      {"output.txt named as the input", "output.txt\n", false, 0, "open:2", kSiteCreateOutput,
       "I/O error 32"},
      {"a read-only output.txt", kInputName + "\n", false, 0444, "open:2", kSiteCreateOutput,
       "File access denied"},
  };
  for (const TRefusedCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TFixture F;
    if (C.OutputMode != 0) {
      ASSERT_EQ(chmod(F.Dir.Path("output.txt").c_str(), C.OutputMode), 0);
    }
    F.Dir.Put("name", C.Typed);
    TRunOptions O{.StdinPath = F.Dir.Path("name"),
                  .ExtraEnv = {std::string("NUMTAIL_PAUSE=") + C.Pause}};
    if (C.StdoutIntoInput) {
      O.StdoutPath = F.Dir.Path(kInputName);
      O.AppendRedirects = true;
    }
    TRunningNumtail Run;
    StartNumtail(Run, F.Dir.Dir, O);
    const bool Stopped = StopsBeforeItEnds(Run);
    const TRunResult R = FinishNumtail(Run);
    EXPECT_FALSE(Stopped) << "the run went on to open the file it refuses";
    ExpectFailureReport(R, C.Site, C.Message);
    EXPECT_EQ(F.Dir.Get("output.txt"), kOldOutput);
  }
}

// An interrupted lock is asked for again: with the file held by another
// process meanwhile, the second answer refuses the run, before anything is
// truncated.
TEST(FaultLocks, AnInterruptedLockIsAskedForAgain) {
  struct TLockCase {
    const char* What;
    const char* Call;
    const char* Held;
    int Lock;
    std::uint32_t Site;
  };
  const TLockCase Cases[] = {
      {"the input, held exclusively", "lock input", "in.txt", LOCK_EX, kSiteOpenInput},
      {"output.txt, held shared", "lock output", "output.txt", LOCK_SH, kSiteCreateOutput},
  };
  const TPlan P = NormalPlan(false);
  for (const TLockCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TFixture F;
    const int Fd = open(F.Dir.Path(C.Held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(flock(Fd, C.Lock | LOCK_NB), 0);
    TRunResult R = RunPlan(
        F, P,
        "NUMTAIL_FAIL=" + std::to_string(CallNumber(P, C.Call)) + ":" + std::to_string(EINTR));
    close(Fd);
    ExpectFailureReport(R, C.Site, "I/O error 32");
    EXPECT_EQ(F.Dir.Get("output.txt"), kOldOutput);
    ExpectUntouchedInput(F);
  }
}

// Standard input inherited non-blocking and empty: the read of the name
// would block and the run waits in poll. Its first poll is interrupted;
// the name is typed only once the run sleeps in a poll again, which can
// only be the one after the interruption, and the run then goes on.
TEST(FaultCodes, AnInterruptedWaitForStandardInputWaitsAgain) {
  TFixture F;
  TRunningNumtail Run;
  StartNumtail(Run, F.Dir.Dir,
               {.NonBlockingStdin = true,
                .StdinStaysOpen = true,
                .ExtraEnv = {"NUMTAIL_FAIL=poll:1:" + std::to_string(EINTR)}});
  EXPECT_TRUE(WaitUntilWaitingForStdin(Run)) << "the run did not wait again";
  FeedStdin(Run, kInputName + "\n");
  ExpectWholePass(F, NormalPlan(false), FinishNumtail(Run));
}

// Standard input named as the input: a pipe takes no lock, and reading goes
// through a copy of standard input's descriptor, taken at the open. That
// copy failing is a failed open.
TEST(FaultStandardInput, TheCopyOfStandardInputFailsAtTheOpen) {
  // Calls: the prompt, the name, then the open, its fstat and the copy (a
  // pipe's reader takes no lock).
  const std::string Stdin = "/dev/stdin\n4 d\n";
  {
    TFixture F;
    TRunResult R = RunNumtail(
        F.Dir.Dir, {.Stdin = Stdin, .ExtraEnv = {"NUMTAIL_FAIL=5:" + std::to_string(EMFILE)}});
    ExpectFailureReport(R, kSiteOpenInput, "Too many open files");
    EXPECT_EQ(F.Dir.Get("output.txt"), kOldOutput);
  }
  {
    SCOPED_TRACE("no call fails");
    TFixture F;
    TRunResult R = RunNumtail(F.Dir.Dir, {.Stdin = Stdin, .ExtraEnv = {"NUMTAIL_FAIL=1000:5"}});
    ExpectNormalEnd(R);
    EXPECT_EQ(F.Dir.Get("output.txt"), "d 4 \r\n");
  }
}

// A read refused as a broken pipe is the end of the data: on standard
// input an empty name, on the input file the end of the lines.
TEST(FaultCodes, BrokenPipeOnReadIsTheEnd) {
  const TPlan P = NormalPlan(false);
  std::size_t ReadName = 0, FirstInputRead = 0;
  for (std::size_t N = P.Calls.size(); N >= 1; --N) {
    if (P.Calls[N - 1].What == "read stdin") ReadName = N;
    if (P.Calls[N - 1].What == "read input") FirstInputRead = N;
  }
  ASSERT_GT(ReadName, 0u);
  ASSERT_GT(FirstInputRead, 0u);
  {
    TFixture F;
    TRunResult R =
        RunPlan(F, P, "NUMTAIL_FAIL=" + std::to_string(ReadName) + ":" + std::to_string(EPIPE));
    ExpectNormalEnd(R, kPrompt + kEmptyName + "\r\n");
    EXPECT_EQ(F.Dir.Get("output.txt"), kOldOutput);
  }
  {
    TFixture F;
    TRunResult R = RunPlan(
        F, P, "NUMTAIL_FAIL=" + std::to_string(FirstInputRead) + ":" + std::to_string(EPIPE));
    ExpectNormalEnd(R);
    EXPECT_EQ(F.Dir.Get("output.txt"), "");
    ExpectUntouchedInput(F);
  }
}

// Memory that runs out at any allocation of a run ends it with the memory
// report, never with an abort.
TEST(FaultAllocation, EachAllocationGivesTheMemoryReport) {
  const TPlan P = NormalPlan(false);
  const std::string Full = P.Output + P.OutputBuffer;
  bool FailedInPass = false;
  for (long N = 1;; ++N) {
    ASSERT_LT(N, 5000) << "the run never got past its allocations";
    SCOPED_TRACE("allocation " + std::to_string(N));
    TFixture F;
    TRunResult R = RunPlan(F, P, "NUMTAIL_FAIL_ALLOC=" + std::to_string(N));
    if (R.ExitStatus == 0) {
      ExpectWholePass(F, P, R);
      break;
    }
    ExpectFailureReport(R, kSiteOutOfMemory, "Out of memory", "EOutOfMemory");
    EXPECT_TRUE(R.Stdout == kPrompt || R.Stdout == kPrompt + kPassBegins) << R.Stdout;
    FailedInPass = FailedInPass || R.Stdout == kPrompt + kPassBegins;
    const std::string Out = F.Dir.Get("output.txt");
    if (Out != kOldOutput) {
      EXPECT_EQ(Out.size() % 128, 0u);
      EXPECT_EQ(Full.compare(0, Out.size(), Out), 0) << "output.txt is no prefix of the output";
    }
    ExpectUntouchedInput(F);
    if (HasFailure()) return;
  }
  // The lines and the queue allocate during the pass, so some of the
  // failures must come there and not only before it.
  EXPECT_TRUE(FailedInPass);
}

// The fault plans between them reach every test site, and the sites are
// those of the one header that declares them, each with a value of its own
// and named at exactly one place of the program's sources, so that a report
// tells its test apart; no other source declares a site of its own.
TEST(FaultSites, EverySiteIsReachedAndUnique) {
  const std::string Root = NUMTAIL_SOURCE_DIR;
  static const std::regex Pattern("constexpr std::uint32_t (kSite\\w+) = 0x([0-9A-Fa-f]+);");
  auto DeclaredIn = [&](const char* Source) {
    std::map<std::string, std::uint32_t> Declared;
    const std::string Text = ReadFileBytes(Root + Source);
    for (std::sregex_iterator I(Text.begin(), Text.end(), Pattern), E; I != E; ++I)
      Declared[(*I)[1]] = static_cast<std::uint32_t>(std::stoul((*I)[2], nullptr, 16));
    return Declared;
  };
  const std::map<std::string, std::uint32_t> Declared = DeclaredIn("/src/failure_sites.h");
  ASSERT_FALSE(Declared.empty());
  static const std::regex Named("\\bkSite\\w+");
  std::map<std::string, int> Uses;
  for (const auto& Entry : std::filesystem::directory_iterator(Root + "/src")) {
    if (Entry.path().filename() == "failure_sites.h") continue;
    const std::string Text = ReadFileBytes(Entry.path().string());
    EXPECT_TRUE(DeclaredIn(("/src/" + Entry.path().filename().string()).c_str()).empty())
        << Entry.path();
    for (std::sregex_iterator I(Text.begin(), Text.end(), Named), E; I != E; ++I) ++Uses[I->str()];
  }
  for (const auto& [Name, Count] : Uses) EXPECT_TRUE(Declared.count(Name)) << Name;
  for (const auto& [Name, Value] : Declared) EXPECT_EQ(Uses[Name], 1) << Name;
  std::set<std::uint32_t> Values;
  for (const auto& [Name, Value] : Declared)
    EXPECT_TRUE(Values.insert(Value).second) << Name << " shares its value";

  std::set<std::uint32_t> Reached = {kSiteOutOfMemory};  // by the allocation sweep
  for (const TPlan& P : AllPlans())
    for (const TCall& C : P.Calls) Reached.insert(C.Site);
  for (const auto& [Name, Value] : Declared) EXPECT_TRUE(Reached.count(Value)) << Name;
}

// A write that takes part of its bytes is followed by a write of the rest,
// and the run ends as if nothing had happened; a write that takes no byte
// and names no reason fails the run with "Disk full" at its site, instead of
// being asked again for ever. Every write of both passes is cut short in
// turn.
TEST(FaultWrites, AShortWriteGoesOnWithTheRestAndAnEmptyOneIsDiskFull) {
  for (const TPlan& P : {NormalPlan(false), NormalPlan(true)}) {
    for (std::size_t N = 1; N <= P.Calls.size(); ++N) {
      const TCall& C = P.Calls[N - 1];
      if (C.What.rfind("write", 0) != 0) continue;
      for (const int Taken : {1, 0}) {
        SCOPED_TRACE(P.Name + ": call " + std::to_string(N) + ", " + C.What + " takes " +
                     std::to_string(Taken) + " bytes");
        TFixture F;
        TRunOptions O{
            .Stdin = P.Stdin,
            .StdoutPath = P.StdoutPath,
            .ExtraEnv = {"NUMTAIL_SHORT_WRITE=" + std::to_string(N) + ":" + std::to_string(Taken)},
            .TimeoutSeconds = 10};
        TRunResult R = RunNumtail(F.Dir.Dir, O);
        if (Taken > 0) {
          ExpectWholePass(F, P, R);
          continue;
        }
        ExpectFailureReport(R, C.Site, "Disk full");
        if (P.StdoutPath.empty()) {
          EXPECT_EQ(R.Stdout, C.Stdout);
        }
        ExpectOutput(F, C);
        ExpectUntouchedInput(F);
      }
      if (HasFailure()) return;
    }
  }
}

// The first failure is the one reported: writing out the rest of
// "output.txt" at its close fails with a full disk, and the close that
// would follow fails too; the report names the disk.
TEST(FaultCodes, TheFirstOfTwoFailuresIsReported) {
  const TPlan P = NormalPlan(false);
  int Writes = 0, Closes = 0;
  const TCall* Rest = nullptr;
  for (const TCall& C : P.Calls) {
    if (C.What.rfind("write", 0) == 0) ++Writes;
    if (C.What.rfind("close", 0) == 0) ++Closes;
    if (C.What == "write output rest") {
      Rest = &C;
      break;
    }
  }
  ASSERT_NE(Rest, nullptr);
  // The close of "output.txt" comes after the input's.
  ASSERT_EQ(Closes, 1);
  TFixture F;
  TRunResult R = RunPlan(F, P,
                         "NUMTAIL_FAIL=write:" + std::to_string(Writes) + ":" +
                             std::to_string(ENOSPC) + ",close:2:" + std::to_string(EIO));
  ExpectFailureReport(R, kSiteCloseOutput, "I/O error 112");
  ExpectOutput(F, *Rest);
  ExpectUntouchedInput(F);
}

// The shipped program has no seam: the variables change nothing, and its
// file does not even name them.
TEST(FaultSeam, ShippedProgramIgnoresIt) {
  const char* Shipped = NUMTAIL_SHIPPED;
  const std::string Binary = ReadFileBytes(Shipped);
  EXPECT_EQ(Binary.find("NUMTAIL_FAIL"), std::string::npos);

  const TPlan P = NormalPlan(false);
  TFixture F;
  TRunResult R = RunNumtail(F.Dir.Dir, {.Stdin = P.Stdin,
                                        .ExtraEnv = {"NUMTAIL_FAIL=1:5", "NUMTAIL_FAIL_ALLOC=1"},
                                        .Command = {Shipped}});
  ExpectWholePass(F, P, R);
}

}  // namespace
