/*
 * Runs the program under test in child processes and checks what it printed, wrote and returned.
 * StartNumtail forks a run and fills a TRunningNumtail; from then on Serve moves the bytes, for
 * one run or for several at once, and FinishNumtail drains the pipes, reaps the child and hands
 * over the result. Between start and finish a test can pause the child, add input or look at its
 * state through /proc. For a Windows build, Wine's own messages are taken out of standard error
 * and kept in WineLog, which a Google Test listener prints when a test fails. The Expect functions
 * compare a finished run with the exact texts expected.
 */
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#ifndef NUMTAIL_DEFAULT_CMD
#define NUMTAIL_DEFAULT_CMD ""
#endif

extern char** environ;

const std::string kCrLf = "\r\n";

const std::string kPrompt =
    "\xC2\xE2\xE5\xE4\xE8\xF2\xE5\x20\xE8\xEC\xFF\x20\xF2\xE5\xEA\xF1\xF2\xEE\xE2\xEE\xE3\xEE"
    "\x20\xF4\xE0\xE9\xEB\xE0\x3A\x20";
const std::string kEmptyName = "\xC8\xEC\xFF\x20\xF4\xE0\xE9\xEB\xE0\x20\xEF\xF3\xF1\xF2\xEE";
const std::string kNoSuchFile =
    "\xD2\xE0\xEA\xEE\xE3\xEE\x20\xF4\xE0\xE9\xEB\xE0\x20\xED\xE5\x20\xF1\xF3\xF9\xE5\xF1\xF2"
    "\xE2\xF3\xE5\xF2\x21";
const std::string kPassBegins =
    "\xD2\xE5\xEA\xF1\xF2\xEE\xE2\xFB\xE9\x20\xF4\xE0\xE9\xEB\x20\xEE\xF2\xEA\xF0\xFB\xF2\x2C"
    "\x20\xEE\xE1\xF0\xE0\xE1\xEE\xF2\xEA\xE0\x2E\x2E\x2E\x20";

std::vector<std::string> SplitCommand(const std::string& Line) {
  std::vector<std::string> Words;
  std::istringstream In(Line);
  for (std::string W; In >> W;) Words.push_back(W);
  if (Words.empty()) throw std::runtime_error("the command \"" + Line + "\" names no program");
  return Words;
}

std::vector<std::string> NumtailCommand() {
  const char* Env = std::getenv("NUMTAIL_CMD");
  return SplitCommand(Env != nullptr && *Env != '\0' ? Env : NUMTAIL_DEFAULT_CMD);
}

bool IsWindowsBuild() {
  const char* Env = std::getenv("NUMTAIL_PLATFORM");
  return Env != nullptr && std::strcmp(Env, "windows") == 0;
}

// Wine maps drive Z: to the root directory by default, so Path must be absolute: "/tmp/a/in.txt"
// becomes "Z:\tmp\a\in.txt".
std::string WinePath(const std::string& Path) {
  std::string Name = "Z:" + Path;
  for (char& C : Name)
    if (C == '/') C = '\\';
  return Name;
}

namespace {

void Check(bool Ok, const char* What) {
  if (!Ok) throw std::runtime_error(std::string(What) + ": " + std::strerror(errno));
}

void SetNonBlocking(int Fd) { fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// The steady clock does not jump when the system time is set; its origin is arbitrary, so only
// differences mean something.
long NowMs() {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
}

namespace {

// Where the sleeping process sleeps in the kernel (/proc/PID/wchan): a
// running one, or one that has gone, gives no such place.
std::string WaitChannel(pid_t Pid) {
  std::ifstream In("/proc/" + std::to_string(Pid) + "/wchan");
  std::string Where;
  std::getline(In, Where);
  return Where;
}

int OpenRedirect(const std::string& Path, bool Append) {
  int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | (Append ? O_APPEND : O_TRUNC), 0644);
  Check(Fd >= 0, ("open " + Path).c_str());
  return Fd;
}

void CloseFd(int& Fd) {
  if (Fd >= 0) close(Fd);
  Fd = -1;
}

// True when bytes are left and their time has come. A negative FeedAtMs means the delay has not
// started, because the child has printed nothing yet.
bool Feeding(const TRunningNumtail& Run, long Now) {
  return Run.InFd >= 0 && Run.Fed < Run.Stdin.size() && Run.FeedAtMs >= 0 && Now >= Run.FeedAtMs;
}

// Kills without reaping; FinishNumtail still collects the status. With all its descriptors at -1
// the run drops out of Serve while other runs go on.
void TimeOut(TRunningNumtail& Run) {
  kill(Run.Pid, SIGKILL);
  Run.Result.TimedOut = true;
  CloseFd(Run.InFd);
  CloseFd(Run.OutFd);
  CloseFd(Run.ErrFd);
}

// Feeds standard input and collects both outputs of every run, without
// letting a pipe fill up and stall a child, until Enough() holds or no run
// has a pipe left to serve.
template <typename TEnough>
void Serve(const std::vector<TRunningNumtail*>& Runs, TEnough Enough) {
  char Buf[65536];
  for (;;) {
    if (Enough()) return;
    std::vector<pollfd> Fds;
    std::vector<TRunningNumtail*> Owners;
    bool Waiting = false;  // some standard input is yet to be fed
    const long Now = NowMs();
    for (TRunningNumtail* Run : Runs) {
      if (Run->OutFd < 0 && Run->ErrFd < 0 && Run->InFd < 0) continue;
      if (Now > Run->DeadlineMs) {
        TimeOut(*Run);
        continue;
      }
      if (Feeding(*Run, Now)) {
        Fds.push_back({Run->InFd, POLLOUT, 0});
        Owners.push_back(Run);
      } else if (Run->InFd >= 0) {
        // Covers input whose delay is not over and input held open after its last byte. There is
        // nothing to write for either, yet the loop has to go on for them.
        Waiting = true;
      }
      for (int Fd : {Run->OutFd, Run->ErrFd})
        if (Fd >= 0) {
          Fds.push_back({Fd, POLLIN, 0});
          Owners.push_back(Run);
        }
    }
    if (Fds.empty() && !Waiting) return;
    // Ten milliseconds keeps a delayed feed or a watched condition prompt; 200 bounds how late a
    // deadline is noticed when the children are silent.
    int Ready = poll(Fds.data(), Fds.size(), Waiting ? 10 : 200);
    if (Ready <= 0) continue;
    for (std::size_t I = 0; I < Fds.size(); ++I) {
      if (Fds[I].revents == 0) continue;
      TRunningNumtail& Run = *Owners[I];
      const int Fd = Fds[I].fd;
      if (Fd == Run.InFd) {
        ssize_t W = write(Fd, Run.Stdin.data() + Run.Fed, Run.Stdin.size() - Run.Fed);
        if (W > 0) Run.Fed += static_cast<size_t>(W);
        // A full pipe (EAGAIN) is retried in a later round; another error gives the input up.
        // Closing after the last byte is what shows the child end of file, so StdinStaysOpen holds
        // it back.
        if ((W < 0 && errno != EAGAIN) || (Run.Fed == Run.Stdin.size() && !Run.StdinStaysOpen))
          CloseFd(Run.InFd);
        continue;
      }
      ssize_t Got = read(Fd, Buf, sizeof Buf);
      if (Got > 0) {
        (Fd == Run.OutFd ? Run.Result.Stdout : Run.Result.Stderr)
            .append(Buf, static_cast<size_t>(Got));
        // The delay counts from the first output: with StdinDelayMs 300 and a prompt read at 1000,
        // feeding starts at 1300.
        if (Fd == Run.OutFd && Run.FeedAtMs < 0) Run.FeedAtMs = NowMs() + Run.StdinDelayMs;
      } else {
        // Standard output ended without a byte, so nothing would ever start the delay; the input
        // is released now.
        if (Fd == Run.OutFd && Run.FeedAtMs < 0) Run.FeedAtMs = NowMs();
        CloseFd(Fd == Run.OutFd ? Run.OutFd : Run.ErrFd);
      }
    }
  }
}

// What Wine said in the runs of the current test, and how the runs that
// did not end with 0 ended, shown when the test fails, with what wineserver
// and Wine's background processes logged meanwhile (NUMTAIL_WINESERVER_LOG).
struct TWineLog {
  std::string Runs;
  std::streamoff ServerLogStart = 0;
};
TWineLog WineLog;

std::streamoff FileSize(const char* Path) {
  struct stat St;
  return Path != nullptr && stat(Path, &St) == 0 ? St.st_size : 0;
}

class TWineLogPrinter : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    WineLog.Runs.clear();
    WineLog.ServerLogStart = FileSize(std::getenv("NUMTAIL_WINESERVER_LOG"));
  }
  void OnTestEnd(const ::testing::TestInfo& Info) override {
    if (!Info.result()->Failed()) return;
    if (!WineLog.Runs.empty())
      std::printf(
          "The runs of this test that Wine spoke in or that did not end with 0 in time:\n%s",
          WineLog.Runs.c_str());
    const char* ServerLog = std::getenv("NUMTAIL_WINESERVER_LOG");
    std::ifstream F(ServerLog != nullptr ? ServerLog : "", std::ios::binary);
    if (!F) return;
    F.seekg(WineLog.ServerLogStart);
    std::ostringstream Added;
    Added << F.rdbuf();
    std::printf("%s during this test (and the tests beside it): %s\n", ServerLog,
                Added.str().empty() ? "nothing" : ("\n" + Added.str()).c_str());
  }
};

// The constant exists for its initialiser, which registers the listener during static
// initialisation. Google Test takes ownership of the listener and deletes it.
const bool kWineLogPrinterAdded = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TWineLogPrinter);
  return true;
}();

// Wine writes its debug channels ("0024:err:module:...", with more numbers
// before the class under +pid and +timestamp, and none before the first
// thread exists) and its loader's messages ("wine: ...") to the standard
// error it was given, in whole lines.
bool IsWineLine(const std::string& Line) {
  static const std::regex kWineLine(
      "([0-9a-f.]+:)*(err|fixme|warn|trace):.*|wine: .*|wine client error:.*");
  return std::regex_match(Line, kWineLine);
}

// Sorts standard error line by line, keeping order and line ends, so that R.Stderr is left for
// exact comparison. A run that ended with 0 in time and without Wine messages adds nothing to
// WineLog.
void SeparateWineMessages(const std::vector<std::string>& Command, const std::string& Dir,
                          TRunResult& R) {
  std::string Program;
  for (std::size_t Start = 0; Start < R.Stderr.size();) {
    std::size_t End = R.Stderr.find('\n', Start);
    End = End == std::string::npos ? R.Stderr.size() : End + 1;
    const std::string Line = R.Stderr.substr(Start, End - Start);
    std::string Bare = Line;
    while (!Bare.empty() && (Bare.back() == '\n' || Bare.back() == '\r')) Bare.pop_back();
    (IsWineLine(Bare) ? R.WineMessages : Program) += Line;
    Start = End;
  }
  R.Stderr = Program;
  if (R.WineMessages.empty() && R.ExitStatus == 0 && !R.TimedOut) return;
  std::string Words;
  for (const std::string& W : Command) Words += " " + W;
  WineLog.Runs += "run of" + Words + " in " + Dir + ": exit status " +
                  std::to_string(R.ExitStatus) + ", signal " + std::to_string(R.Signal) +
                  (R.TimedOut ? ", timed out" : "") + "\n" + R.WineMessages;
}

// waitpid yields an ending once, so whoever receives it must pass it here. Reaped then keeps later
// calls from using a process number the system may have given to another process.
void TakeStatus(TRunningNumtail& Run, int Status) {
  Run.Reaped = true;
  if (WIFEXITED(Status)) Run.Result.ExitStatus = WEXITSTATUS(Status);
  if (WIFSIGNALED(Status)) Run.Result.Signal = WTERMSIG(Status);
}

}  // namespace

void StartNumtail(TRunningNumtail& Run, const std::string& Dir, const TRunOptions& Options) {
  // Forgets any earlier run held in Run, so that one must be finished first or its child and
  // descriptors are lost.
  Run = TRunningNumtail{};
  std::vector<std::string> Cmd = Options.Command.empty() ? NumtailCommand() : Options.Command;
  Run.Command = Cmd;
  Run.Dir = Dir;
  std::vector<char*> Argv;
  for (std::string& W : Cmd) Argv.push_back(W.data());
  Argv.push_back(nullptr);

  // An added variable replaces one of the same name: getenv would find only
  // the first of two.
  std::vector<std::string> EnvStrings;
  for (char** E = environ; *E != nullptr; ++E) EnvStrings.push_back(*E);
  for (const std::string& E : Options.ExtraEnv) {
    const std::string Name = E.substr(0, E.find('=') + 1);
    std::erase_if(EnvStrings, [&](const std::string& Old) { return Old.rfind(Name, 0) == 0; });
    EnvStrings.push_back(E);
  }
  std::vector<char*> Envp;
  for (std::string& E : EnvStrings) Envp.push_back(E.data());
  Envp.push_back(nullptr);

  int In[2], Out[2], Err[2];
  // Several runs may be alive at once. Without O_CLOEXEC a later child would inherit ends of
  // earlier pipes and hold back their end of file. The copies that dup2 puts on 0 to 2 do not
  // carry the flag.
  Check(pipe2(In, O_CLOEXEC) == 0 && pipe2(Out, O_CLOEXEC) == 0 && pipe2(Err, O_CLOEXEC) == 0,
        "pipe");
  int StdinFile = -1, StdoutFile = -1, StderrFile = -1;
  if (!Options.StdinPath.empty()) {
    StdinFile = open(Options.StdinPath.c_str(), O_RDONLY | O_CLOEXEC);
    Check(StdinFile >= 0, "open stdin file");
  }
  if (!Options.StdoutPath.empty())
    StdoutFile = OpenRedirect(Options.StdoutPath, Options.AppendRedirects);
  if (!Options.StderrPath.empty())
    StderrFile = OpenRedirect(Options.StderrPath, Options.AppendRedirects);
  // The flag belongs to the pipe's open file, which the child shares.
  if (Options.NonBlockingStdin) SetNonBlocking(In[0]);

  pid_t Pid = fork();
  Check(Pid >= 0, "fork");
  if (Pid == 0) {
    // _exit skips the exit handlers and buffered output copied from the parent. 127 stands for a
    // failed chdir or execve, 126 for a failed change of user.
    if (chdir(Dir.c_str()) != 0) _exit(127);
    if (Options.CloseStdin)
      close(0);
    else
      dup2(StdinFile >= 0 ? StdinFile : In[0], 0);
    dup2(StdoutFile >= 0 ? StdoutFile : Out[1], 1);
    dup2(StderrFile >= 0 ? StderrFile : Err[1], 2);
    // Ignored signals stay ignored across execve. With the defaults back, a write to an unread
    // pipe or past FileSizeLimit can end the child.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (Options.AddressSpaceLimit > 0) {
      rlimit Limit{static_cast<rlim_t>(Options.AddressSpaceLimit),
                   static_cast<rlim_t>(Options.AddressSpaceLimit)};
      setrlimit(RLIMIT_AS, &Limit);
    }
    if (Options.FileSizeLimit > 0) {
      rlimit Limit{static_cast<rlim_t>(Options.FileSizeLimit),
                   static_cast<rlim_t>(Options.FileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &Limit);
    }
    if (Options.RunAsUser != 0) {
      if (setgroups(0, nullptr) != 0 || setgid(Options.RunAsGroup) != 0 ||
          setuid(Options.RunAsUser) != 0)
        _exit(126);
    }
    // There is no PATH search, and a relative program path is resolved against Dir, already
    // entered above.
    execve(Argv[0], Argv.data(), Envp.data());
    _exit(127);
  }

  Run.Pid = Pid;
  // The read end shares its file flags with the child's standard input. Keeping it lets
  // FinishNumtail see after the end whether O_NONBLOCK is still set.
  if (Options.NonBlockingStdin)
    Run.StdinFd = In[0];
  else
    close(In[0]);
  close(Out[1]);
  close(Err[1]);
  for (int Fd : {StdinFile, StdoutFile, StderrFile})
    if (Fd >= 0) close(Fd);
  if (Options.CloseStdoutReader) {
    close(Out[0]);
  } else {
    Run.OutFd = Out[0];
  }
  if (StdoutFile >= 0) CloseFd(Run.OutFd);
  Run.ErrFd = Err[0];
  if (StderrFile >= 0) CloseFd(Run.ErrFd);

  // A write to a child that has gone is its business, not the tests'.
  signal(SIGPIPE, SIG_IGN);
  Run.Stdin = Options.Stdin;
  Run.StdinStaysOpen = Options.StdinStaysOpen;
  Run.InFd = In[1];
  if (Options.Stdin.empty() && !Options.StdinStaysOpen) {
    CloseFd(Run.InFd);
  } else {
    SetNonBlocking(Run.InFd);
  }
  Run.StdinDelayMs = Options.StdinDelayMs;
  const long Now = NowMs();
  // A delay waits for the first output (-1) if there is a stdout pipe to see it on; with no such
  // pipe it counts from the start.
  Run.FeedAtMs = Options.StdinDelayMs == 0 || Run.OutFd < 0 ? Now + Options.StdinDelayMs : -1;
  Run.DeadlineMs = Now + 1000L * Options.TimeoutSeconds;
}

bool WaitForStdout(TRunningNumtail& Run, const std::string& Text) {
  Serve({&Run}, [&] { return Run.Result.Stdout.find(Text) != std::string::npos; });
  // Serve also returns on a timeout or when the pipes are gone, so the text is looked for once
  // more.
  return Run.Result.Stdout.find(Text) != std::string::npos;
}

bool PauseNumtail(TRunningNumtail& Run) {
  if (Run.Reaped || kill(Run.Pid, SIGSTOP) != 0) return false;
  int Status = 0;
  // kill returns before the child has necessarily stopped; WUNTRACED makes this wait report the
  // stop. If the child ended first, its status arrives here instead and is saved.
  if (waitpid(Run.Pid, &Status, WUNTRACED) != Run.Pid) return false;
  if (WIFSTOPPED(Status)) return true;
  TakeStatus(Run, Status);
  return false;
}

void ResumeNumtail(TRunningNumtail& Run) {
  if (!Run.Reaped) kill(Run.Pid, SIGCONT);
}

// Only queues the bytes; a later Serve writes them. The run needs StdinStaysOpen, or its input may
// already be closed.
void FeedStdin(TRunningNumtail& Run, const std::string& Bytes) { Run.Stdin += Bytes; }

bool WaitUntilWaitingForStdin(TRunningNumtail& Run) {
  bool Waiting = false, Ended = false;
  Serve({&Run}, [&] {
    if (Run.Fed < Run.Stdin.size()) return false;
    // Only a sleeping process has a wait channel: one that asked poll
    // again and again without waiting would never show this one.
    Waiting = WaitChannel(Run.Pid) == "do_sys_poll";
    const char State = ProcessState(Run.Pid);
    Ended = State == 'Z' || State == 0;
    return Waiting || Ended;
  });
  return Waiting;
}

TRunResult FinishNumtail(TRunningNumtail& Run) {
  if (Run.StdinStaysOpen) {
    Run.StdinStaysOpen = false;
    // Serve closes an input right after writing its last byte. If that byte went out earlier, no
    // write is left to trigger it, so it happens here.
    if (Run.Fed == Run.Stdin.size()) CloseFd(Run.InFd);
  }
  Serve({&Run}, [] { return false; });
  CloseFd(Run.InFd);
  // Both outputs may go to files: the end is then waited for here.
  while (!Run.Reaped) {
    int Status = 0;
    pid_t Got = waitpid(Run.Pid, &Status, NowMs() > Run.DeadlineMs ? 0 : WNOHANG);
    if (Got == Run.Pid) {
      TakeStatus(Run, Status);
    } else if (NowMs() > Run.DeadlineMs) {
      TimeOut(Run);
    } else {
      usleep(5000);
    }
  }
  if (Run.StdinFd >= 0) {
    Run.Result.StdinStillNonBlocking = (fcntl(Run.StdinFd, F_GETFL) & O_NONBLOCK) != 0;
    CloseFd(Run.StdinFd);
  }
  if (IsWindowsBuild()) SeparateWineMessages(Run.Command, Run.Dir, Run.Result);
  return Run.Result;
}

TRunResult RunNumtail(const std::string& Dir, const TRunOptions& Options) {
  TRunningNumtail Run;
  StartNumtail(Run, Dir, Options);
  return FinishNumtail(Run);
}

std::vector<TRunResult> RunNumtailTogether(
    const std::vector<std::pair<std::string, TRunOptions>>& Runs) {
  // Sized in advance: All holds addresses of the elements, which growth would make invalid.
  std::vector<TRunningNumtail> Running(Runs.size());
  std::vector<TRunningNumtail*> All;
  for (std::size_t I = 0; I < Runs.size(); ++I) {
    StartNumtail(Running[I], Runs[I].first, Runs[I].second);
    All.push_back(&Running[I]);
  }
  // The pipes of all runs are drained together first. Finishing the runs one after another from
  // the start could leave later children stalled on full pipes while their deadlines ran.
  Serve(All, [] { return false; });
  std::vector<TRunResult> Results;
  for (TRunningNumtail& Run : Running) Results.push_back(FinishNumtail(Run));
  return Results;
}

TTempDir::TTempDir() {
  const char* Base = std::getenv("TMPDIR");
  std::string Template = std::string(Base != nullptr && *Base ? Base : "/tmp") + "/numtail.XXXXXX";
  Check(mkdtemp(Template.data()) != nullptr, "mkdtemp");
  Dir = Template;
  // Tests that drop to another user need to reach the directory.
  chmod(Dir.c_str(), 0777);
}

TTempDir::~TTempDir() {
  std::string Cmd = "chmod -R u+rwX '" + Dir + "' 2>/dev/null; rm -rf '" + Dir + "'";
  if (std::system(Cmd.c_str()) != 0) {
    // Leftovers in /tmp are harmless.
  }
}

void TTempDir::Put(const std::string& Name, const std::string& Bytes) const {
  WriteFileBytes(Path(Name), Bytes);
}

std::string TTempDir::Get(const std::string& Name) const { return ReadFileBytes(Path(Name)); }

bool TTempDir::Exists(const std::string& Name) const {
  struct stat St;
  return lstat(Path(Name).c_str(), &St) == 0;
}

std::string ReadFileBytes(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  if (!F) throw std::runtime_error("cannot read " + Path);
  std::ostringstream S;
  S << F.rdbuf();
  return S.str();
}

void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream F(Path, std::ios::binary | std::ios::trunc);
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!F) throw std::runtime_error("cannot write " + Path);
}

// The program has to be the last word, as in "wine64 /path/numtail.exe", which gives
// "numtail.exe". With no separator npos + 1 is 0 and the whole word is kept.
std::string ModuleName(const std::vector<std::string>& Command) {
  const std::string& Program = Command.back();
  return Program.substr(Program.find_last_of("/\\") + 1);
}

// Builds the exact bytes expected. Site 0x40A1B2 is printed as "0040A1B2", and "I/O error 32"
// gains a full stop; a message that is empty or already ends in one is left alone.
std::string FailureReport(std::uint32_t Site, const std::string& Message,
                          const std::string& ClassName, const std::string& Module) {
  char Hex[16];
  std::snprintf(Hex, sizeof Hex, "%08X", static_cast<unsigned>(Site));
  const bool AddStop = !Message.empty() && Message.back() != '.';
  return "Exception " + ClassName + " in module " + Module + " at " + Hex + "." + kCrLf + Message +
         (AddStop ? "." : "") + kCrLf + kCrLf;
}

void ExpectNormalEnd(const TRunResult& R, const std::string& Stdout) {
  EXPECT_FALSE(R.TimedOut);
  EXPECT_EQ(R.Signal, 0);
  EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
  EXPECT_EQ(R.Stderr, "");
  EXPECT_EQ(R.Stdout, Stdout);
}

void ExpectFailureReport(const TRunResult& R, std::uint32_t Site, const std::string& Message,
                         const std::string& ClassName, const std::string& Module) {
  EXPECT_FALSE(R.TimedOut);
  EXPECT_EQ(R.Signal, 0);
  EXPECT_EQ(R.ExitStatus, 1);
  EXPECT_EQ(R.Stderr, FailureReport(Site, Message, ClassName, Module));
}

void ExpectSharingViolation(const TRunResult& R, std::uint32_t Site) {
  ExpectFailureReport(R, Site, "I/O error 32");
  EXPECT_EQ(R.Stdout, kPrompt);
}

void ExpectPass(const TPassCase& C, const std::string& Typed) {
  SCOPED_TRACE(C.What);
  TTempDir D;
  D.Put("in.txt", C.Input);
  TRunResult R = RunNumtail(D.Dir, {.Stdin = Typed});
  ExpectNormalEnd(R);
  EXPECT_EQ(D.Get("output.txt"), C.Output);
  EXPECT_TRUE(D.Get("in.txt") == C.Input) << "the input changed";
}

// Fd must be non-blocking: read then fails when nothing is there, which ends the loop like end of
// file. On a blocking one it would wait for the writer.
std::string ReadWithoutWaiting(int Fd) {
  std::string S;
  char Buffer[256];
  for (ssize_t N; (N = read(Fd, Buffer, sizeof Buffer)) > 0;) S.append(Buffer, N);
  return S;
}

char ProcessState(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
  // The name in parentheses may itself hold parentheses, so the last ')' is sought: in "12 (a) b)
  // S 1" the state is the 'S' two places on. An unreadable file gives 0.
  const std::size_t Paren = Text.rfind(')');
  return Paren == std::string::npos || Paren + 2 >= Text.size() ? 0 : Text[Paren + 2];
}

namespace {

// Polls Reached every few milliseconds for up to five seconds; false once
// the process has ended or the time is up.
template <typename F>
bool WaitUntilProcess(pid_t Pid, F Reached) {
  for (const long Until = NowMs() + 5000; NowMs() < Until; usleep(2 * 1000)) {
    if (Reached()) return true;
    const char State = ProcessState(Pid);
    if (State == 'Z' || State == 0) return false;
  }
  return false;
}

}  // namespace

// wait_for_partner is the kernel function in which opening a FIFO sleeps until the other end is
// opened.
bool WaitUntilWaitingForFifoPartner(pid_t Pid) {
  return WaitUntilProcess(Pid, [&] { return WaitChannel(Pid) == "wait_for_partner"; });
}

// Catches a child that has stopped ('T') and sets it going again. The pipes are not served
// meanwhile, so it must get there without input.
bool StopsBeforeItEnds(TRunningNumtail& Run) {
  for (const long Until = NowMs() + 5000; NowMs() < Until; usleep(2 * 1000)) {
    const char State = ProcessState(Run.Pid);
    if (State == 'Z' || State == 0) return false;
    if (State != 'T') continue;
    ResumeNumtail(Run);
    return true;
  }
  ADD_FAILURE() << "the run neither stopped nor ended (is it waiting for input?)";
  return false;
}

int OpenWriterOnceRead(const std::string& Path) {
  int Writer = -1;
  for (const long Until = NowMs() + 5000; Writer < 0 && NowMs() < Until;) {
    // Opening a FIFO this way fails while it has no reader, so success shows that one has opened
    // it. The caller owns the descriptor, which stays non-blocking; -1 means five seconds passed.
    Writer = open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (Writer < 0) usleep(5 * 1000);
  }
  return Writer;
}

bool HoldsFile(pid_t Pid, const std::string& Path) {
  struct stat Want;
  if (stat(Path.c_str(), &Want) != 0) return false;
  std::error_code Ignored;
  const std::string Fds = "/proc/" + std::to_string(Pid) + "/fd";
  for (const auto& Entry : std::filesystem::directory_iterator(Fds, Ignored)) {
    struct stat St;
    // Device and inode identify the file, so another name for it is recognised too. stat follows
    // the /proc entry to the open file itself.
    if (stat(Entry.path().c_str(), &St) == 0 && St.st_dev == Want.st_dev &&
        St.st_ino == Want.st_ino)
      return true;
  }
  return false;
}

bool WaitUntilHolding(pid_t Pid, const std::string& Path) {
  return WaitUntilProcess(Pid, [&] { return HoldsFile(Pid, Path); });
}

// An unprivileged user for the runs that test permissions, which root
// passes: as root the child drops to "nobody", otherwise it runs as the
// current user. False, with the reason, when there is no such user.
bool UnprivilegedUser(TRunOptions& Options, std::string& Why) {
  if (geteuid() != 0) return true;
  const passwd* Nobody = getpwnam("nobody");
  // User id 0 is refused because RunAsUser 0 means no change of user.
  if (Nobody == nullptr || Nobody->pw_uid == 0) {
    Why = "no unprivileged user";
    return false;
  }
  Options.RunAsUser = Nobody->pw_uid;
  Options.RunAsGroup = Nobody->pw_gid;
  // The program itself must be reachable for that user.
  TTempDir Probe;
  // A trial run with empty input must end with 0. Options keeps the new user even when this fails,
  // so callers have to go by the return value.
  TRunResult R =
      RunNumtail(Probe.Dir, {.RunAsUser = Options.RunAsUser, .RunAsGroup = Options.RunAsGroup});
  if (R.ExitStatus == 0) return true;
  Why = "the program cannot run as nobody";
  return false;
}
