// The operating-system layer on POSIX.
//
// Error codes. The failure report speaks in Windows system codes, so every
// errno is mapped here, in this one table, to the Windows code of the same
// meaning (the names are those of the Win32 system error codes):
//
//   errno 0 (failed, no reason)       31  ERROR_GEN_FAILURE, as on Windows
//   ENOENT                             2  ERROR_FILE_NOT_FOUND
//   ENOTDIR                            3  ERROR_PATH_NOT_FOUND
//   EMFILE, ENFILE                     4  ERROR_TOO_MANY_OPEN_FILES
//   EACCES, EPERM, EISDIR, EROFS       5  ERROR_ACCESS_DENIED
//   EBADF                              6  ERROR_INVALID_HANDLE
//   ENOMEM                             8  ERROR_NOT_ENOUGH_MEMORY
//   ENODEV                            20  ERROR_BAD_UNIT
//   EAGAIN (EWOULDBLOCK), ETXTBSY     32  ERROR_SHARING_VIOLATION: another
//                                         process holds the file (a lease
//                                         refuses the open; a running
//                                         program's text refuses writing)
//   ENOLCK                            36  ERROR_SHARING_BUFFER_EXCEEDED
//   EOPNOTSUPP (ENOTSUP)              50  ERROR_NOT_SUPPORTED
//   EEXIST                            80  ERROR_FILE_EXISTS
//   EINVAL                            87  ERROR_INVALID_PARAMETER
//   ENOSPC, EDQUOT                   112  ERROR_DISK_FULL
//   ENOSYS                           120  ERROR_CALL_NOT_IMPLEMENTED
//   EBUSY                            170  ERROR_BUSY
//   ENAMETOOLONG                     206  ERROR_FILENAME_EXCED_RANGE
//   EFBIG                            223  ERROR_FILE_TOO_LARGE
//   EPIPE                            232  ERROR_NO_DATA (the pipe is being
//                                         closed)
//   ENXIO                            233  ERROR_PIPE_NOT_CONNECTED (a FIFO
//                                         or socket with nobody at the
//                                         other end)
//   EINTR                            995  ERROR_OPERATION_ABORTED
//   EFAULT                           998  ERROR_NOACCESS
//   ESTALE                          1006  ERROR_FILE_INVALID
//   EIO                             1117  ERROR_IO_DEVICE
//   ETIMEDOUT                       1460  ERROR_TIMEOUT
//   ELOOP                           1921  ERROR_CANT_RESOLVE_FILENAME
//   any other errno         100000+errno  (no Windows code is that large, so
//                                          such a code is never taken for one)
//
// A write that takes no byte and names no reason gives 101, as the Windows
// layer does for a write that took less than it was given: asking again
// would only spin.
//
// The sharing rule of the Windows build. There the sharing flags keep every
// other holder of the two files apart; here the process keeps the rule by
// hand for the files it holds, and takes advisory locks against other
// processes:
// - The files held are the input (reading), "output.txt" (writing), and
//   standard output and standard error as the process received them
//   (writing, like the handles a Windows shell opens for > and 2>; a
//   terminal or other character device, like the console or NUL there,
//   takes no part). Standard input does not count: a Windows shell opens <
//   so that others may write. So the input may not be a file that is being
//   written, and "output.txt" may not be any held file: either open fails
//   with 32, the sharing-violation code, before anything is truncated. "The
//   same file" means the same device and inode, so the rule holds through
//   other names, hard links and symbolic links.
// - Against other processes, an open regular file is locked with flock(2)
//   without waiting: shared for the input, exclusive for "output.txt",
//   which is opened without truncation, checked, locked and only then
//   truncated. A lock that another process holds fails the open at once with
//   32; the program never waits. flock locks belong to the open file, so two
//   opens in one process exclude each other as well. A file system that
//   refuses locks leaves the in-process rule alone to hold. The locks are
//   advisory: a program that takes none (an editor, truncate) is not kept
//   out. A FIFO is locked as a regular file is: it lives in a directory
//   like one, and two runs writing into it would mix their lines. Devices
//   are not locked: their lock would be shared with every other user of the
//   device (/dev/null), and they hold no content.
// - "output.txt" that nobody may write (no write permission bit set) is
//   read-only and is refused with 5, also for root, who passes every
//   permission test: Windows refuses a file with the read-only attribute,
//   whoever asks.
// - The input may be the file standard input reads (/dev/stdin, or any other
//   name of the same pipe or file). It is then read through standard input's
//   own open file, from where standard input stands (IsStandardInput).
#include "os.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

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
int SysFlock(int Fd, int Operation) { return InjectFault() ? -1 : flock(Fd, Operation); }
int SysFtruncate(int Fd) { return InjectFault() ? -1 : ftruncate(Fd, 0); }
int SysDup(int Fd) { return InjectFault() ? -1 : fcntl(Fd, F_DUPFD_CLOEXEC, 0); }
ssize_t SysRead(int Fd, void* Buffer, size_t Size) {
  return InjectFault() ? -1 : read(Fd, Buffer, Size);
}
ssize_t SysWrite(int Fd, const void* Buffer, size_t Size) {
  return InjectFault() ? -1 : write(Fd, Buffer, Size);
}
int SysPoll(pollfd* Fd) { return InjectFault() ? -1 : poll(Fd, 1, -1); }
int SysClose(int Fd) { return InjectFault() ? -1 : close(Fd); }

constexpr TError kGeneralFailure = 31;
constexpr TError kAccessDenied = 5;
constexpr TError kSharingViolation = 32;
constexpr TError kShortWrite = 101;
constexpr TError kErrnoBase = 100000;

TError FromErrno(int Errno) {
  switch (Errno) {
    case 0:
      return kGeneralFailure;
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
    case ENOMEM:
      return 8;
    case ENODEV:
      return 20;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
      return kSharingViolation;
    case ENOLCK:
      return 36;
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
      return 50;
    case EEXIST:
      return 80;
    case EINVAL:
      return 87;
    case ENOSPC:
    case EDQUOT:
      return 112;
    case ENOSYS:
      return 120;
    case EBUSY:
      return 170;
    case ENAMETOOLONG:
      return 206;
    case EFBIG:
      return 223;
    case EPIPE:
      return 232;
    case ENXIO:
      return 233;
    case EINTR:
      return 995;
    case EFAULT:
      return 998;
    case ESTALE:
      return 1006;
    case EIO:
      return 1117;
    case ETIMEDOUT:
      return 1460;
    case ELOOP:
      return 1921;
    default:
      return kErrnoBase + static_cast<TError>(Errno);
  }
}

// The files this process holds, for the sharing rule: at most the two
// standard streams that write, the input and "output.txt".
struct TOpenFile {
  THandle Handle;
  dev_t Device;
  ino_t Inode;
  bool Writing;
  // Standard input named as the input: Handle reads through standard
  // input's own open file, and LockFd is the file as opened by its name,
  // which carries the lock. Otherwise -1.
  int LockFd;
};
TOpenFile OpenFiles[8];
int OpenFileCount = 0;

bool SameFile(const struct stat& St, dev_t Device, ino_t Inode) {
  return St.st_dev == Device && St.st_ino == Inode;
}

bool ConflictsWithOpenFile(const struct stat& St, bool Writing) {
  for (int I = 0; I < OpenFileCount; ++I) {
    const TOpenFile& F = OpenFiles[I];
    if (SameFile(St, F.Device, F.Inode) && (Writing || F.Writing)) return true;
  }
  return false;
}

void Remember(THandle Handle, const struct stat& St, bool Writing, int LockFd) {
  if (OpenFileCount < static_cast<int>(sizeof OpenFiles / sizeof OpenFiles[0]))
    OpenFiles[OpenFileCount++] = TOpenFile{Handle, St.st_dev, St.st_ino, Writing, LockFd};
}

TOpenFile* FindOpenFile(THandle Handle) {
  for (int I = 0; I < OpenFileCount; ++I)
    if (OpenFiles[I].Handle == Handle) return &OpenFiles[I];
  return nullptr;
}

void Forget(TOpenFile& F) { F = OpenFiles[--OpenFileCount]; }

// Standard output and standard error write the files they were given for
// the whole run; they are held from the first open on. A stream that is
// missing, or a character device, holds nothing.
void HoldStandardStreams() {
  static bool Held = false;
  if (Held) return;
  Held = true;
  for (int Fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat St;
    if (fstat(Fd, &St) == 0 && !S_ISCHR(St.st_mode)) Remember(Fd, St, true, -1);
  }
}

bool WouldBlock(int Errno) { return Errno == EAGAIN || Errno == EWOULDBLOCK; }

// The lock against other processes, taken without waiting.
TError LockAgainstOthers(int Fd, bool Writing) {
  for (;;) {
    if (SysFlock(Fd, (Writing ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
    if (WouldBlock(errno)) return kSharingViolation;
    // Any other refusal (ENOLCK, EOPNOTSUPP, EINVAL, ...) is a file system
    // without locks: the run goes on under the in-process rule alone.
    if (errno != EINTR) return 0;
  }
}

bool IsStandardInputFile(const struct stat& St) {
  struct stat In;
  return fstat(STDIN_FILENO, &In) == 0 && SameFile(St, In.st_dev, In.st_ino);
}

bool NobodyMayWrite(const struct stat& St) {
  return S_ISREG(St.st_mode) && (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A FIFO opened for reading waits for its writer, as every reader of a pipe
// does; one opened for writing does not wait for a reader (with none the
// open fails), and the descriptor then goes back to blocking I/O. Nothing
// is truncated before every check has passed.
TError OpenShared(const char* Name, int Flags, bool Writing, THandle& Handle) {
  HoldStandardStreams();
  // Whether "output.txt" was there before the open, which may create it: a
  // file created now under a umask that leaves no write bit is not the
  // read-only file of the rule.
  struct stat Before;
  const bool Existed = Writing && stat(Name, &Before) == 0;
  int Fd = SysOpen(Name, Flags | (Writing ? O_NONBLOCK : 0) | O_NOCTTY | O_CLOEXEC, 0666);
  if (Fd < 0) return FromErrno(errno);
  struct stat St;
  TError Code = SysFstat(Fd, &St) == 0 ? 0 : FromErrno(errno);
  const bool Regular = Code == 0 && S_ISREG(St.st_mode);
  const bool Lockable = Regular || (Code == 0 && S_ISFIFO(St.st_mode));
  if (Code == 0 && Existed && SameFile(St, Before.st_dev, Before.st_ino) && NobodyMayWrite(St))
    Code = kAccessDenied;
  if (Code == 0 && ConflictsWithOpenFile(St, Writing)) Code = kSharingViolation;
  if (Code == 0 && Lockable) Code = LockAgainstOthers(Fd, Writing);
  if (Code == 0 && Writing && Regular && SysFtruncate(Fd) != 0) Code = FromErrno(errno);
  // Standard input's own open file knows where standard input stands (a
  // file opened anew by its name would start at its beginning); its flags
  // are standard input's and are left as they are.
  int ReadFd = Fd;
  if (Code == 0 && !Writing && IsStandardInputFile(St)) {
    ReadFd = SysDup(STDIN_FILENO);
    if (ReadFd < 0) Code = FromErrno(errno);
  }
  if (Code != 0) {
    close(Fd);
    return Code;
  }
  // Only the open for writing was made without blocking; a file opened for
  // reading keeps the flags it was opened with (standard input's, where it
  // is standard input's own open file).
  if (Writing) fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  Remember(ReadFd, St, Writing, ReadFd != Fd ? Fd : -1);
  Handle = ReadFd;
  return 0;
}

// A standard stream may come non-blocking from the parent, which shares its
// flags with this process: instead of changing them, a read or write that
// would block waits here until the stream is ready.
TError WaitUntilReady(int Fd, short Event) {
  pollfd P{Fd, Event, 0};
  while (SysPoll(&P) < 0)
    if (errno != EINTR) return FromErrno(errno);
  return 0;
}

// After a read or write that failed with errno: an interrupted call is made
// again, and so is one that would have blocked, once the stream is ready.
// False, with the code of the failure, when it is not to be made again.
bool CanRetry(int Fd, short Event, TError& Code) {
  if (errno == EINTR) return true;
  Code = WouldBlock(errno) ? WaitUntilReady(Fd, Event) : FromErrno(errno);
  return Code == 0;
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
      TError Code = 0;
      if (CanRetry(Fd, POLLOUT, Code)) continue;
      return Code;
    }
    if (N == 0) return kShortWrite;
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
  // Nor is a write past the file-size limit (ulimit -f): it fails with
  // EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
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
    TError Code = 0;
    if (!CanRetry(static_cast<int>(Handle), POLLIN, Code)) return Code;
  }
}

TError Write(THandle Handle, const void* Buffer, std::uint32_t Size) {
  int Fd = static_cast<int>(Handle);
  if (ConvertOutput && Fd == STDOUT_FILENO)
    return WriteConverted(Fd, static_cast<const unsigned char*>(Buffer), Size);
  return WriteAll(Fd, static_cast<const char*>(Buffer), Size);
}

bool IsStandardInput(THandle Handle) {
  const TOpenFile* F = FindOpenFile(Handle);
  return F != nullptr && F->LockFd >= 0;
}

TError Close(THandle Handle) {
  if (TOpenFile* F = FindOpenFile(Handle)) {
    // The descriptor that only carries the lock: closing it lets the lock go.
    if (F->LockFd >= 0) close(F->LockFd);
    Forget(*F);
  }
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
