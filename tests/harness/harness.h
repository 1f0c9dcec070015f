// Runs the built program as a separate process, the way a user would, in a
// directory of its own. The command that starts it comes from the
// environment variable NUMTAIL_CMD (words separated by spaces, for instance
// "/usr/lib/wine/wine64 /path/numtail.exe"), so one suite runs every build.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "failure_sites.h"

struct TRunOptions {
  std::string Stdin;               // bytes fed to standard input
  bool CloseStdin = false;         // start with no standard input at all
  std::string StdinPath;           // when set, standard input is this file (<)
  std::string StdoutPath;          // when set, standard output goes to this file (>)
  std::string StderrPath;          // when set, standard error goes to this file (2>)
  bool AppendRedirects = false;    // StdoutPath and StderrPath are appended to (>>)
  bool CloseStdoutReader = false;  // standard output is a pipe nobody reads
  bool NonBlockingStdin = false;   // standard input is a pipe in non-blocking mode
  int StdinDelayMs = 0;            // Stdin is fed this long after the first output (or the start)
  bool StdinStaysOpen = false;     // the pipe stays open once Stdin is fed, for FeedStdin
  uid_t RunAsUser = 0;             // when non-zero, the child drops to this user
  gid_t RunAsGroup = 0;
  long AddressSpaceLimit = 0;         // when non-zero, RLIMIT_AS of the child, bytes
  long FileSizeLimit = 0;             // when non-zero, RLIMIT_FSIZE of the child, bytes
  std::vector<std::string> ExtraEnv;  // "NAME=value" pairs set in the child's environment
  std::vector<std::string> Command;   // when set, run this instead of NumtailCommand()
  int TimeoutSeconds = 60;
};

struct TRunResult {
  std::string Stdout;
  std::string Stderr;
  int ExitStatus = -1;  // -1 when the process did not exit normally
  int Signal = 0;       // the signal that ended it, if any
  bool TimedOut = false;
  bool StdinStillNonBlocking = false;  // with NonBlockingStdin: its flag as the run left it
  // The Windows build: Wine's own lines ("0024:err:...", "wine: ..."), taken
  // out of Stderr, which keeps the program's. A test that fails shows them.
  std::string WineMessages;
};

// The words of a command line given as one string, split at blanks.
std::vector<std::string> SplitCommand(const std::string& Line);

// The command that starts the program under test.
std::vector<std::string> NumtailCommand();

// True when the program under test is the Windows build (NUMTAIL_PLATFORM is
// "windows"); cases that need POSIX by nature skip themselves there.
bool IsWindowsBuild();

// A Linux path as the Windows build names it under Wine: drive Z: is the
// root.
std::string WinePath(const std::string& Path);

// Runs the program with Dir as its current directory.
TRunResult RunNumtail(const std::string& Dir, const TRunOptions& Options = {});

// A run in progress, for tests that do something while it goes on.
struct TRunningNumtail {
  pid_t Pid = -1;
  int InFd = -1;   // the writing end of standard input's pipe
  int OutFd = -1;  // the reading ends of standard output's and error's pipes
  int ErrFd = -1;
  int StdinFd = -1;  // with NonBlockingStdin: the child's end, to see its flags later
  std::string Stdin;
  std::size_t Fed = 0;
  int StdinDelayMs = 0;
  bool StdinStaysOpen = false;
  long FeedAtMs = -1;   // when feeding may begin (-1: at the first output)
  long DeadlineMs = 0;  // on the harness's clock (NowMs)
  bool Reaped = false;
  std::vector<std::string> Command;  // what was started, and where
  std::string Dir;
  TRunResult Result;
};

// Milliseconds on a steady clock.
long NowMs();

// Starts the program; the run goes on while the test serves it.
void StartNumtail(TRunningNumtail& Run, const std::string& Dir, const TRunOptions& Options = {});
// Serves the run's pipes until its standard output holds Text; false when
// it ends its output first or times out.
bool WaitForStdout(TRunningNumtail& Run, const std::string& Text);
// Stops the run (SIGSTOP); true when it was still going and is now stopped,
// false when it had already ended.
bool PauseNumtail(TRunningNumtail& Run);
void ResumeNumtail(TRunningNumtail& Run);
// For a run started with StdinStaysOpen: more bytes for its standard
// input, fed as the run is served.
void FeedStdin(TRunningNumtail& Run, const std::string& Bytes);
// For a run started with StdinStaysOpen: serves the run until everything
// given for its standard input so far has been fed and the run sleeps in
// poll, waiting for more; its reads have outrun the writer. False when it
// ends or times out first.
bool WaitUntilWaitingForStdin(TRunningNumtail& Run);
// Serves the run to its end and gives its result; standard input's pipe is
// closed once all of it is fed, StdinStaysOpen or not.
TRunResult FinishNumtail(TRunningNumtail& Run);

// Starts every run, in the order given, before serving any of them, then
// serves them all to their ends. Each entry is a directory and its options.
std::vector<TRunResult> RunNumtailTogether(
    const std::vector<std::pair<std::string, TRunOptions>>& Runs);

// A fresh temporary directory, removed with everything in it at the end.
struct TTempDir {
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
  void Put(const std::string& Name, const std::string& Bytes) const;
  std::string Get(const std::string& Name) const;
  bool Exists(const std::string& Name) const;
  std::string Dir;
};

// Reads and writes whole files.
std::string ReadFileBytes(const std::string& Path);
void WriteFileBytes(const std::string& Path, const std::string& Bytes);

// The dialogue's texts, in code page 1251, as the program writes them.
extern const std::string kPrompt;      // "Введите имя текстового файла: "
extern const std::string kEmptyName;   // "Имя файла пусто"
extern const std::string kNoSuchFile;  // "Такого файла не существует!"
extern const std::string kPassBegins;  // "Текстовый файл открыт, обработка... "

// The line end the program writes: CR LF.
extern const std::string kCrLf;

// The module name a failure report gives: the file name, without its
// directory, of the program that Command starts (its last word; the Windows
// build under Wine is named by a Linux path or a Windows one).
std::string ModuleName(const std::vector<std::string>& Command = NumtailCommand());

// The failure report as written to standard error, closing empty line
// included: Site is a value of failure_sites.h, and Message the message
// table's, to which the report adds a full stop when it has none.
std::string FailureReport(std::uint32_t Site, const std::string& Message,
                          const std::string& ClassName = "EInOutError",
                          const std::string& Module = ModuleName());

// The run ended normally, with status 0: no signal, no time-out, nothing on
// standard error, and exactly Stdout on standard output (by default the
// prompt and the announcement of the pass; "" when standard output went to
// a file).
void ExpectNormalEnd(const TRunResult& R, const std::string& Stdout = kPrompt + kPassBegins);

// The run ended with exactly that report and status 1: no signal, no
// time-out, nothing else on standard error.
void ExpectFailureReport(const TRunResult& R, std::uint32_t Site, const std::string& Message,
                         const std::string& ClassName = "EInOutError",
                         const std::string& Module = ModuleName());
// The run was refused at Site for sharing (error 32) after the prompt and
// before the pass: its report, and nothing but the prompt on standard
// output.
void ExpectSharingViolation(const TRunResult& R, std::uint32_t Site);

// A pass over Input as in.txt, named by Typed (the name and its line end):
// a normal end, "output.txt" holding exactly Output, the input untouched.
struct TPassCase {
  const char* What;
  std::string Input;
  std::string Output;
};
void ExpectPass(const TPassCase& C, const std::string& Typed = "in.txt\n");

// What Fd, opened without waiting (a pipe or FIFO), holds now, up to its end
// or to what has not come yet.
std::string ReadWithoutWaiting(int Fd);

// The state of a process from /proc/PID/stat: 'T' once it has stopped, 'Z'
// once it has ended, 0 when it is gone.
char ProcessState(pid_t Pid);
// Waits, up to a few seconds, until the process waits in its open of a FIFO
// for the other side to come; false when it ends first or does not get
// there.
bool WaitUntilWaitingForFifoPartner(pid_t Pid);
// True when the process holds a descriptor of the file at Path (the same
// device and inode).
bool HoldsFile(pid_t Pid, const std::string& Path);
// Waits, up to a few seconds, until HoldsFile; false when the process ends
// first or does not get there.
bool WaitUntilHolding(pid_t Pid, const std::string& Path);

// For a run of the test-only program told to stop at a pause, which must
// not wait for anything the test would serve (its standard input a file):
// true when it stops there (it is then let go on), false when it ends
// without stopping. A run that does neither within a few seconds fails the
// test.
bool StopsBeforeItEnds(TRunningNumtail& Run);

// Opens the FIFO at Path for writing without waiting, trying again for a
// few seconds while it has no reader (ENXIO): a reader that has just been
// let go makes its open only then. -1 when nobody comes to read it.
int OpenWriterOnceRead(const std::string& Path);

// An unprivileged user for the runs that test permissions, which root
// passes: as root the child drops to "nobody", otherwise it runs as the
// current user. False, with the reason, when there is no such user.
bool UnprivilegedUser(TRunOptions& Options, std::string& Why);
