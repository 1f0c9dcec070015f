/*
 * Starts the program under test as a child process, feeds its standard input, collects both
 * outputs through pipes and reports how it ended. RunNumtail does this in one blocking call:
 * NumtailCommand supplies the argument words, a single poll loop serves the pipes, and the child
 * is reaped before the result is returned. Failures to set up a run throw, while a child that
 * cannot be prepared or executed ends with status 126 or 127. Beside it stand a temporary
 * directory for the run, whole-file reading and writing, and a parser for the failure report.
 */
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#ifndef NUMTAIL_DEFAULT_CMD
#define NUMTAIL_DEFAULT_CMD ""
#endif

extern char** environ;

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

std::vector<std::string> NumtailCommand() {
  const char* Env = std::getenv("NUMTAIL_CMD");
  std::string Cmd = Env != nullptr && *Env != '\0' ? Env : NUMTAIL_DEFAULT_CMD;
  std::vector<std::string> Words;
  // Splitting is on white space with no quoting, so a path that contains a space cannot be named
  // in the command.
  std::istringstream In(Cmd);
  for (std::string W; In >> W;) Words.push_back(W);
  if (Words.empty()) throw std::runtime_error("NUMTAIL_CMD names no program");
  return Words;
}

bool IsWindowsBuild() {
  const char* Env = std::getenv("NUMTAIL_PLATFORM");
  return Env != nullptr && std::strcmp(Env, "windows") == 0;
}

namespace {

void Check(bool Ok, const char* What) {
  if (!Ok) throw std::runtime_error(std::string(What) + ": " + std::strerror(errno));
}

void SetNonBlocking(int Fd) { fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

TRunResult RunNumtail(const std::string& Dir, const TRunOptions& Options) {
  std::vector<std::string> Cmd = NumtailCommand();
  // These pointers, like those in Envp, lead into the strings above, which must stay unchanged
  // until execve.
  std::vector<char*> Argv;
  for (std::string& W : Cmd) Argv.push_back(W.data());
  Argv.push_back(nullptr);

  // An added variable replaces one of the same name: getenv would find only
  // the first of two.
  std::vector<std::string> EnvStrings;
  for (char** E = environ; *E != nullptr; ++E) EnvStrings.push_back(*E);
  for (const std::string& E : Options.ExtraEnv) {
    // The '=' stays in the name, so adding "PATH=/x" removes "PATH=/bin" but leaves "PATHEXT=.exe"
    // alone. Each entry therefore has to contain one.
    const std::string Name = E.substr(0, E.find('=') + 1);
    std::erase_if(EnvStrings, [&](const std::string& Old) { return Old.rfind(Name, 0) == 0; });
    EnvStrings.push_back(E);
  }
  std::vector<char*> Envp;
  for (std::string& E : EnvStrings) Envp.push_back(E.data());
  Envp.push_back(nullptr);

  int In[2], Out[2], Err[2];
  Check(pipe(In) == 0 && pipe(Out) == 0 && pipe(Err) == 0, "pipe");
  int StdoutFile = -1;
  if (!Options.StdoutPath.empty()) {
    StdoutFile = open(Options.StdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(StdoutFile >= 0, "open stdout file");
  }

  pid_t Pid = fork();
  Check(Pid >= 0, "fork");
  if (Pid == 0) {
    if (chdir(Dir.c_str()) != 0) _exit(127);
    if (Options.CloseStdin)
      close(0);
    else
      dup2(In[0], 0);
    if (StdoutFile >= 0)
      dup2(StdoutFile, 1);
    else
      dup2(Out[1], 1);
    dup2(Err[1], 2);
    // A child that kept In[1] would never see the end of its own input. Descriptors 0 to 2 were
    // just set up and -1 means no file, so both are passed over.
    for (int Fd : {In[0], In[1], Out[0], Out[1], Err[0], Err[1], StdoutFile})
      if (Fd > 2) close(Fd);
    // An ignored signal stays ignored across execve, and the parent ignores SIGPIPE from its first
    // run on.
    signal(SIGPIPE, SIG_DFL);
    if (Options.AddressSpaceLimit > 0) {
      rlimit Limit{static_cast<rlim_t>(Options.AddressSpaceLimit),
                   static_cast<rlim_t>(Options.AddressSpaceLimit)};
      setrlimit(RLIMIT_AS, &Limit);
    }
    // Groups go first: after setuid the process may no longer change them.
    if (Options.RunAsUser != 0) {
      if (setgroups(0, nullptr) != 0 || setgid(Options.RunAsGroup) != 0 ||
          setuid(Options.RunAsUser) != 0)
        _exit(126);
    }
    execve(Argv[0], Argv.data(), Envp.data());
    _exit(127);
  }

  // Reading reaches end of file once every write end is closed, this process's copies included.
  close(In[0]);
  close(Out[1]);
  close(Err[1]);
  if (StdoutFile >= 0) close(StdoutFile);
  if (Options.CloseStdoutReader) close(Out[0]);

  TRunResult R;
  // Feed standard input and collect both outputs without letting either
  // pipe fill up and stall the child.
  signal(SIGPIPE, SIG_IGN);
  size_t Fed = 0;
  int InFd = In[1];
  if (Options.Stdin.empty()) {
    close(InFd);
    InFd = -1;
  } else {
    // A blocking write of a large input could hang here while the child hangs writing output
    // nobody is reading.
    SetNonBlocking(InFd);
  }
  int OutFd = Options.CloseStdoutReader ? -1 : Out[0];
  int ErrFd = Err[0];
  std::time_t Deadline = std::time(nullptr) + Options.TimeoutSeconds;
  char Buf[65536];
  while (OutFd >= 0 || ErrFd >= 0) {
    pollfd Fds[3];
    int N = 0;
    if (InFd >= 0) Fds[N++] = {InFd, POLLOUT, 0};
    if (OutFd >= 0) Fds[N++] = {OutFd, POLLIN, 0};
    if (ErrFd >= 0) Fds[N++] = {ErrFd, POLLIN, 0};
    int Ready = poll(Fds, N, 1000);
    if (std::time(nullptr) > Deadline) {
      kill(Pid, SIGKILL);
      R.TimedOut = true;
      break;
    }
    if (Ready <= 0) continue;
    for (int I = 0; I < N; ++I) {
      // A hang-up or error counts as ready too; the read or write below then finds out and closes
      // the descriptor.
      if (Fds[I].revents == 0) continue;
      int Fd = Fds[I].fd;
      if (Fd == InFd) {
        ssize_t W = write(InFd, Options.Stdin.data() + Fed, Options.Stdin.size() - Fed);
        if (W > 0) Fed += static_cast<size_t>(W);
        if (W < 0 || Fed == Options.Stdin.size()) {
          close(InFd);
          InFd = -1;
        }
        continue;
      }
      ssize_t Got = read(Fd, Buf, sizeof Buf);
      if (Got > 0) {
        (Fd == OutFd ? R.Stdout : R.Stderr).append(Buf, static_cast<size_t>(Got));
      } else {
        close(Fd);
        (Fd == OutFd ? OutFd : ErrFd) = -1;
      }
    }
  }
  for (int Fd : {InFd, OutFd, ErrFd})
    if (Fd >= 0) close(Fd);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  // One of the two applies: exit(1) gives status 1 and signal 0, a SIGKILL gives status -1 and
  // signal 9.
  if (WIFEXITED(Status)) R.ExitStatus = WEXITSTATUS(Status);
  if (WIFSIGNALED(Status)) R.Signal = WTERMSIG(Status);
  return R;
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
  // rm cannot empty a directory that a test made unwritable, so the owner's rights are restored
  // first.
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
  // lstat does not follow links, so a dangling symbolic link counts as existing.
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

TReport ParseReport(const std::string& Stderr) {
  static const std::regex Pattern(
      "Exception (\\w+) in module ([^\\r\\n]*) at ([0-9A-F]{8})\\.\\r\\n([^\\r\\n]*)\\r\\n\\r\\n");
  TReport R;
  std::smatch M;
  // The whole text must match: a byte before or after the report leaves WellFormed false and the
  // fields empty. M[0] is the full match, hence groups from 1.
  if (!std::regex_match(Stderr, M, Pattern)) return R;
  R.WellFormed = true;
  R.ClassName = M[1];
  R.Module = M[2];
  R.Site = M[3];
  R.Message = M[4];
  return R;
}
