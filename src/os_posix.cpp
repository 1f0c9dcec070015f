// The operating-system layer on POSIX.
//
// Error codes. The failure report speaks in Windows system codes, so every
// errno is mapped here, in this one table, to the Windows code of the same
// meaning:
//
//   ENOENT                           2  file not found
//   ENOTDIR                          3  path not found
//   EMFILE, ENFILE                   4  too many open files
//   EACCES, EPERM, EISDIR, EROFS     5  access denied
//   EBADF                            6  invalid handle
//   ENOSPC, EDQUOT                 112  disk full
//   EPIPE                          232  the pipe is being closed
//   any other errno       100000+errno  (no Windows code is that large, so
//                                        such a code is never taken for one)
//
// The sharing rule of the Windows build is kept by hand: while this process
// holds a file open, creating it for writing (or opening it for reading while
// it is being written) fails with 32, the sharing-violation code, before
// anything is truncated. "The same file" means the same device and inode, so
// the rule holds through other names, hard links and symbolic links.
#include "os.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace os {

// The system calls whose failure becomes an error code go through these, so
// that the test-only build can make any one of them fail: there the hook is
// defined apart, sets errno and returns true for the call that is to fail.
// In the shipped build they are the plain calls.
#ifdef NUMTAIL_FAULT_INJECTION
bool InjectFault();
#else
constexpr bool InjectFault() { return false; }
#endif

namespace {

int SysOpen(const char* Name, int Flags, mode_t Mode) {
  return InjectFault() ? -1 : open(Name, Flags, Mode);
}
int SysFstat(int Fd, struct stat* St) { return InjectFault() ? -1 : fstat(Fd, St); }
int SysFtruncate(int Fd) { return InjectFault() ? -1 : ftruncate(Fd, 0); }
ssize_t SysRead(int Fd, void* Buffer, size_t Size) {
  return InjectFault() ? -1 : read(Fd, Buffer, Size);
}
ssize_t SysWrite(int Fd, const void* Buffer, size_t Size) {
  return InjectFault() ? -1 : write(Fd, Buffer, Size);
}
int SysClose(int Fd) { return InjectFault() ? -1 : close(Fd); }

constexpr TError kSharingViolation = 32;
constexpr TError kErrnoBase = 100000;

TError FromErrno(int Errno) {
  switch (Errno) {
    case 0:
      return 0;
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return 5;
    case EBADF:
      return 6;
    case ENOSPC:
    case EDQUOT:
      return 112;
    case EPIPE:
      return 232;
    default:
      return kErrnoBase + static_cast<TError>(Errno);
  }
}

// The files this process holds open, for the sharing rule. The program holds
// at most two at a time; the table has room for a few more.
struct TOpenFile {
  THandle Handle;
  dev_t Device;
  ino_t Inode;
  bool Writing;
};
TOpenFile OpenFiles[8];
int OpenFileCount = 0;

bool ConflictsWithOpenFile(const struct stat& St, bool Writing) {
  for (int I = 0; I < OpenFileCount; ++I) {
    const TOpenFile& F = OpenFiles[I];
    if (F.Device == St.st_dev && F.Inode == St.st_ino && (Writing || F.Writing)) return true;
  }
  return false;
}

void Remember(THandle Handle, const struct stat& St, bool Writing) {
  if (OpenFileCount < static_cast<int>(sizeof OpenFiles / sizeof OpenFiles[0]))
    OpenFiles[OpenFileCount++] = TOpenFile{Handle, St.st_dev, St.st_ino, Writing};
}

void Forget(THandle Handle) {
  for (int I = 0; I < OpenFileCount; ++I)
    if (OpenFiles[I].Handle == Handle) {
      OpenFiles[I] = OpenFiles[--OpenFileCount];
      return;
    }
}

// Opens without blocking, so that a FIFO with no peer neither hangs the open
// nor is waited for; the descriptor then goes back to blocking I/O.
TError OpenShared(const char* Name, int Flags, bool Writing, THandle& Handle) {
  int Fd = SysOpen(Name, Flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (Fd < 0) return FromErrno(errno);
  struct stat St;
  if (SysFstat(Fd, &St) != 0) {
    TError Code = FromErrno(errno);
    close(Fd);
    return Code;
  }
  if (ConflictsWithOpenFile(St, Writing)) {
    close(Fd);
    return kSharingViolation;
  }
  if (Writing && S_ISREG(St.st_mode) && SysFtruncate(Fd) != 0) {
    TError Code = FromErrno(errno);
    close(Fd);
    return Code;
  }
  fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  Remember(Fd, St, Writing);
  Handle = Fd;
  return 0;
}

// Standard output on a terminal shows the code page 1251 messages in the
// terminal's own character set; each byte maps to at most four bytes.
bool ConvertOutput = false;
char OutputMap[256][4];
unsigned char OutputMapLength[256];

void PrepareTerminalOutput() {
  if (!isatty(STDOUT_FILENO)) return;
  std::setlocale(LC_CTYPE, "");
  const char* Codeset = nl_langinfo(CODESET);
  if (Codeset == nullptr || std::strcmp(Codeset, "CP1251") == 0) return;
  char Target[64];
  std::snprintf(Target, sizeof Target, "%s//TRANSLIT", Codeset);
  iconv_t Cd = iconv_open(Target, "CP1251");
  if (Cd == reinterpret_cast<iconv_t>(-1)) return;
  for (int B = 0; B < 256; ++B) {
    char In = static_cast<char>(B);
    char* InP = &In;
    size_t InLeft = 1;
    char* OutP = OutputMap[B];
    size_t OutLeft = sizeof OutputMap[B];
    iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == static_cast<size_t>(-1) || InLeft != 0) {
      OutputMap[B][0] = '?';
      OutputMapLength[B] = 1;
    } else {
      OutputMapLength[B] = static_cast<unsigned char>(sizeof OutputMap[B] - OutLeft);
    }
  }
  iconv_close(Cd);
  ConvertOutput = true;
}

TError WriteAll(int Fd, const char* P, size_t Size) {
  while (Size > 0) {
    ssize_t N = SysWrite(Fd, P, Size);
    if (N < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno);
    }
    P += N;
    Size -= static_cast<size_t>(N);
  }
  return 0;
}

TError WriteConverted(int Fd, const unsigned char* P, size_t Size) {
  char Out[512];
  size_t Used = 0;
  for (size_t I = 0; I < Size; ++I) {
    if (Used + 4 > sizeof Out) {
      if (TError Code = WriteAll(Fd, Out, Used)) return Code;
      Used = 0;
    }
    std::memcpy(Out + Used, OutputMap[P[I]], OutputMapLength[P[I]]);
    Used += OutputMapLength[P[I]];
  }
  return WriteAll(Fd, Out, Used);
}

}  // namespace

void InitConsole() {
  // A write to a closed pipe is a failed write that gets its report, not a
  // reason for the process to die.
  std::signal(SIGPIPE, SIG_IGN);
  PrepareTerminalOutput();
}

THandle GetStdHandle(TStdStream Stream) {
  switch (Stream) {
    case TStdStream::Input:
      return STDIN_FILENO;
    case TStdStream::Output:
      return STDOUT_FILENO;
    case TStdStream::Error:
      return STDERR_FILENO;
  }
  return kNoHandle;
}

bool IsCharDevice(THandle Handle) {
  struct stat St;
  return fstat(static_cast<int>(Handle), &St) == 0 && S_ISCHR(St.st_mode);
}

bool IsExistingFile(const char* Name) {
  struct stat St;
  return stat(Name, &St) == 0 && !S_ISDIR(St.st_mode);
}

TError OpenForReading(const char* Name, THandle& Handle) {
  return OpenShared(Name, O_RDONLY, false, Handle);
}

TError CreateForWriting(const char* Name, THandle& Handle) {
  return OpenShared(Name, O_WRONLY | O_CREAT, true, Handle);
}

TError Read(THandle Handle, void* Buffer, std::uint32_t Size, std::uint32_t& Got) {
  Got = 0;
  for (;;) {
    ssize_t N = SysRead(static_cast<int>(Handle), Buffer, Size);
    if (N >= 0) {
      Got = static_cast<std::uint32_t>(N);
      return 0;
    }
    // A broken pipe is the end of the data, not a failure.
    if (errno == EPIPE) return 0;
    if (errno != EINTR) return FromErrno(errno);
  }
}

TError Write(THandle Handle, const void* Buffer, std::uint32_t Size) {
  int Fd = static_cast<int>(Handle);
  if (ConvertOutput && Fd == STDOUT_FILENO)
    return WriteConverted(Fd, static_cast<const unsigned char*>(Buffer), Size);
  return WriteAll(Fd, static_cast<const char*>(Buffer), Size);
}

TError Close(THandle Handle) {
  Forget(Handle);
  return SysClose(static_cast<int>(Handle)) == 0 ? 0 : FromErrno(errno);
}

void GetModuleName(char* Name, std::size_t Size) {
  if (Size == 0) return;
  char Path[4096];
  ssize_t N = readlink("/proc/self/exe", Path, sizeof Path - 1);
  if (N < 0) N = 0;
  Path[N] = '\0';
  const char* Base = std::strrchr(Path, '/');
  Base = Base != nullptr ? Base + 1 : Path;
  std::snprintf(Name, Size, "%s", Base);
}

// The report is plain ASCII but for the module name, which is already in the
// file system's character set: nothing to convert.
void ToOemCharset(char*) {}

void ExitProcess(int Status) { _exit(Status); }

}  // namespace os
