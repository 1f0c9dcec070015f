// Runs one command and prints what it cost: wall time, user and system time
// in seconds, peak resident set in KiB and the exit status, on one line.
// Usage: runstat [-i STDIN] [-o STDOUT] [-C DIR] -- COMMAND [ARG...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

bool Redirect(const char* Path, int Fd, int Flags) {
  if (Path == nullptr) return true;
  int F = open(Path, Flags, 0644);
  if (F < 0 || dup2(F, Fd) < 0) return false;
  close(F);
  return true;
}

}  // namespace

int main(int Argc, char** Argv) {
  const char* In = nullptr;
  const char* Out = nullptr;
  const char* Dir = nullptr;
  int I = 1;
  for (; I < Argc && std::strcmp(Argv[I], "--") != 0; ++I) {
    if (I + 1 >= Argc) return 2;
    if (std::strcmp(Argv[I], "-i") == 0)
      In = Argv[++I];
    else if (std::strcmp(Argv[I], "-o") == 0)
      Out = Argv[++I];
    else if (std::strcmp(Argv[I], "-C") == 0)
      Dir = Argv[++I];
    else
      return 2;
  }
  if (I + 1 >= Argc) return 2;
  char** Command = Argv + I + 1;

  auto Start = std::chrono::steady_clock::now();
  pid_t Child = fork();
  if (Child < 0) return 1;
  if (Child == 0) {
    if ((Dir != nullptr && chdir(Dir) != 0) || !Redirect(In, 0, O_RDONLY) ||
        !Redirect(Out, 1, O_WRONLY | O_CREAT | O_TRUNC))
      _exit(126);
    execvp(Command[0], Command);
    _exit(127);
  }
  int Status = 0;
  rusage Usage{};
  if (wait4(Child, &Status, 0, &Usage) != Child) return 1;
  std::chrono::duration<double> Wall = std::chrono::steady_clock::now() - Start;
  auto Seconds = [](const timeval& T) { return T.tv_sec + T.tv_usec / 1e6; };
  std::printf("%.6f %.6f %.6f %ld %d\n", Wall.count(), Seconds(Usage.ru_utime),
              Seconds(Usage.ru_stime), Usage.ru_maxrss,
              WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status));
  return 0;
}
