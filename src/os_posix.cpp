// The operating-system layer on POSIX: thin services over the system calls,
// standard output on a terminal converted to its character set, and the two
// opens with the sharing rule. The layer is this file and two beside it:
// the errno table that gives error codes their Windows meaning
// (os_posix_errors.h), and the seam through which go the calls whose
// failure is a code of the run (os_posix_calls.h), so that a test build can
// fail them.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "os.h"
#include "os_posix_calls.h"
#include "os_posix_errors.h"

namespace os {
namespace {
// A standard stream may come non-blocking from the parent, which shares its
// flags with this process: instead of changing them, a read or write that
// would block waits here until the stream is ready.
TError WaitUntilReady(int Fd, short Event) {
  pollfd P{Fd, Event, 0};
  while (sys::Poll(&P) < 0)
    if (errno != EINTR) return WindowsErrorCode(errno);
  return 0;
}

// Standard output on a terminal: the messages are code page 1251 bytes, and
// a terminal shows its own character set (UTF-8, KOI8-R, ...), so what goes
// to it is converted. Files, pipes and other character devices (/dev/null)
// get the bytes as they are.

// A byte of code page 1251 becomes at most this many bytes.
constexpr std::size_t kMaxConvertedByte = 4;

bool Converting = false;
char ByteMap[256][kMaxConvertedByte];
unsigned char ByteMapLength[256];

// A byte the terminal's character set has no sign for is shown as '?'.
void MapEachByte(iconv_t Cd) {
  for (int B = 0; B < 256; ++B) {
    char In = static_cast<char>(B);
    char* InP = &In;
    size_t InLeft = 1;
    char* OutP = ByteMap[B];
    size_t OutLeft = sizeof ByteMap[B];
    iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == static_cast<size_t>(-1) || InLeft != 0) {
      ByteMap[B][0] = '?';
      ByteMapLength[B] = 1;
    } else {
      ByteMapLength[B] = static_cast<unsigned char>(sizeof ByteMap[B] - OutLeft);
    }
  }
}

// Decides, once for the run, whether standard output is a terminal that
// needs the conversion, and if so builds the byte map for it.
void PrepareTerminalOutput() {
  if (!isatty(STDOUT_FILENO)) return;
  std::setlocale(LC_CTYPE, "");
  const char* Codeset = nl_langinfo(CODESET);
  if (Codeset == nullptr || std::strcmp(Codeset, "CP1251") == 0) return;
  char Target[64];
  std::snprintf(Target, sizeof Target, "%s//TRANSLIT", Codeset);
  iconv_t Cd = iconv_open(Target, "CP1251");
  if (Cd == reinterpret_cast<iconv_t>(-1)) return;
  MapEachByte(Cd);
  iconv_close(Cd);
  Converting = true;
}

// True when what is written to Fd is converted: Fd is standard output and
// PrepareTerminalOutput found it a terminal of another character set.
bool ConvertsForTerminal(int Fd) { return Converting && Fd == STDOUT_FILENO; }

// Converts bytes from Next on into Out, as many as fit, and moves Next past
// them; gives the number of bytes in Out.
std::size_t ConvertForTerminal(const unsigned char*& Next, const unsigned char* End, char* Out,
                               std::size_t OutSize) {
  std::size_t Used = 0;
  for (; Next < End && Used + kMaxConvertedByte <= OutSize; ++Next) {
    std::memcpy(Out + Used, ByteMap[*Next], ByteMapLength[*Next]);
    Used += ByteMapLength[*Next];
  }
  return Used;
}

// After a read or write that failed with errno: true when it is to be made
// again, because it was interrupted, or because it would have blocked and
// the stream is ready now. False, with the code of the failure, otherwise.
bool ReadyToRetry(int Fd, short Event, TError& Code) {
  if (errno == EINTR) return true;
  Code = WouldBlock(errno) ? WaitUntilReady(Fd, Event) : WindowsErrorCode(errno);
  return Code == 0;
}

// A write that takes no byte and names no reason gives kShortWrite, as on
// Windows: asking again would only spin.
TError WriteAll(int Fd, const char* P, size_t Size) {
  while (Size > 0) {
    ssize_t N = sys::Write(Fd, P, Size);
    if (N < 0) {
      TError Code = 0;
      if (ReadyToRetry(Fd, POLLOUT, Code)) continue;
      return Code;
    }
    if (N == 0) return kShortWrite;
    P += N;
    Size -= static_cast<size_t>(N);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The two opens, with the sharing rule of the Windows build kept on POSIX.
// There the sharing flags keep every other holder of the two files apart;
// here the process keeps the rule by hand for the files it holds, and takes
// advisory locks against other processes:
// - The files held are the input (reading), "output.txt" (writing), and
//   standard output and standard error as the process received them
//   (writing, like the handles a Windows shell opens for > and 2>; a
//   terminal or other character device, like the console or NUL there,
//   takes no part). Standard input does not count: a Windows shell opens <
//   so that others may write. So the input may not be a file that is being
//   written, and "output.txt" may not be any held file: either open fails
//   with 32, the sharing-violation code, before anything is truncated. "The
//   same file" means the same device and inode, so the rule holds through
//   other names, hard links and symbolic links. It is asked of the name
//   before the open, so that a refused run has opened nothing, and again of
//   the file opened, in case the name has changed in between.
// - "output.txt" that nobody may write (no write permission bit set) is
//   read-only and is refused with 5, also for root, who passes every
//   permission test: Windows refuses a file with the read-only attribute,
//   whoever asks, and before it looks at who else holds the file.
// - Against other processes, an open regular file is locked with flock(2)
//   without waiting: shared for the input, exclusive for "output.txt",
//   which is opened without truncation, checked, locked and only then
//   truncated. A lock that another process holds fails the open at once
//   with 32; the program never waits. flock locks belong to the open file,
//   so two opens in one process exclude each other as well. A file system
//   that refuses locks leaves the in-process rule alone to hold. The locks
//   are advisory: a program that takes none (an editor, truncate) is not
//   kept out.
// - A FIFO is a pipe between processes, and every open of one is a signal
//   to its other side: it completes an open waiting there, and its close
//   can end the other side's input. So a run opens a FIFO only in the
//   direction it uses it, and only once the checks by name have passed. Its
//   reader takes no lock: a run reading a FIFO and a run writing it through
//   "output.txt" are a pipeline, as cat and a shell's > are. Its writer
//   takes the exclusive lock on its writing descriptor, so that of two runs
//   that would write one FIFO the second is refused before it writes a byte
//   (its 128-byte blocks would fall into the middle of the first's lines);
//   that refusal ends nobody's input, as the first writer holds the FIFO
//   open.
// - Devices are not locked: their lock would be shared with every other
//   user of the device (/dev/null), and they hold no content.
// - The input may be the file standard input reads (/dev/stdin, or any other
//   name of the same pipe or file). It is then read through standard input's
//   own open file, from where standard input stands.

// A file this process holds: at most the two standard streams that write,
// the input and "output.txt".
struct THeldFile {
  int Fd;
  dev_t Device;
  ino_t Inode;
  bool Writing;
  // With standard input named as the input, Fd reads through standard
  // input's own open file, and LockFd is the file as opened by its name,
  // which carries the lock; otherwise -1.
  int LockFd;
};
THeldFile HeldFiles[8];
int HeldFileCount = 0;
// The Fd of a file held before it is opened.
constexpr int kNotOpenYet = -1;

bool SameFile(const struct stat& St, dev_t Device, ino_t Inode) {
  return St.st_dev == Device && St.st_ino == Inode;
}

bool ConflictsWithHeldFile(const struct stat& St, bool Writing) {
  for (int I = 0; I < HeldFileCount; ++I) {
    const THeldFile& F = HeldFiles[I];
    if (SameFile(St, F.Device, F.Inode) && (Writing || F.Writing)) return true;
  }
  return false;
}

void Hold(int Fd, const struct stat& St, bool Writing, int LockFd) {
  if (HeldFileCount < static_cast<int>(sizeof HeldFiles / sizeof HeldFiles[0]))
    HeldFiles[HeldFileCount++] = THeldFile{Fd, St.st_dev, St.st_ino, Writing, LockFd};
}

// Before Fd is closed: the file is no longer held, and the descriptor that
// only carried its lock is closed, which lets the lock go.
void ReleaseHeldFile(int Fd) {
  for (int I = 0; I < HeldFileCount; ++I) {
    if (HeldFiles[I].Fd != Fd) continue;
    if (HeldFiles[I].LockFd >= 0) close(HeldFiles[I].LockFd);
    HeldFiles[I] = HeldFiles[--HeldFileCount];
    return;
  }
}

// Standard output and standard error write the files they were given for
// the whole run; they are held from the first open on. A stream that is
// missing, or a character device, holds nothing.
void HoldStandardStreams() {
  static bool Held = false;
  if (Held) return;
  Held = true;
  for (int Fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat St;
    if (fstat(Fd, &St) == 0 && !S_ISCHR(St.st_mode)) Hold(Fd, St, true, -1);
  }
}

// The lock against other processes, taken without waiting.
TError LockAgainstOthers(int Fd, bool Writing) {
  for (;;) {
    if (sys::Flock(Fd, (Writing ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
    if (WouldBlock(errno)) return kSharingViolation;
    // Any other refusal (ENOLCK, EOPNOTSUPP, EINVAL, ...) is a file system
    // without locks: the run goes on under the in-process rule alone.
    if (errno != EINTR) return 0;
  }
}

// True when standard input reads the file that St describes.
bool StandardInputReads(const struct stat& St) {
  struct stat In;
  return fstat(STDIN_FILENO, &In) == 0 && SameFile(St, In.st_dev, In.st_ino);
}

bool NobodyMayWrite(const struct stat& St) {
  return S_ISREG(St.st_mode) && (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The rule's checks of a file, in the order Windows makes them: the
// read-only test of "output.txt", then the files held. Asked of the name
// before the open and of the file opened after it. Existed: the file was
// there before the open; one the open has just created is not the
// read-only file of the rule, even under a umask that leaves it no write
// bit.
TError CheckAgainstRule(const struct stat& St, bool Writing, bool Existed) {
  if (Writing && Existed && NobodyMayWrite(St)) return kAccessDenied;
  if (ConflictsWithHeldFile(St, Writing)) return kSharingViolation;
  return 0;
}

// The checks and the lock of a file just opened. Before: "output.txt" as it
// stood before the open, when it was there; nullptr otherwise. Truncate:
// "output.txt" is emptied once it has passed them; one opened ahead of its
// input is not, until the input is open too.
TError CheckAndLock(int Fd, bool Writing, const struct stat* Before, bool Truncate,
                    struct stat& St) {
  if (sys::Fstat(Fd, &St) != 0) return WindowsErrorCode(errno);
  const bool Existed = Before != nullptr && SameFile(St, Before->st_dev, Before->st_ino);
  if (TError Code = CheckAgainstRule(St, Writing, Existed)) return Code;
  const bool Regular = S_ISREG(St.st_mode);
  const bool Fifo = S_ISFIFO(St.st_mode);
  if (Regular || (Fifo && Writing))
    if (TError Code = LockAgainstOthers(Fd, Writing)) return Code;
  if (Truncate && Regular && sys::TruncateToEmpty(Fd) != 0) return WindowsErrorCode(errno);
  return 0;
}

// The rule's checks asked of the name before an open, so that a refused
// run has opened nothing. Found tells whether the name leads to a file,
// and St is that file.
TError CheckNameAgainstRule(const char* Name, bool Writing, bool& Found, struct stat& St) {
  HoldStandardStreams();
  Found = stat(Name, &St) == 0;
  return Found ? CheckAgainstRule(St, Writing, true) : 0;
}

// Opens "output.txt" with every check and lock of the rule. Flags adds
// O_CREAT, or nothing when only an existing file is to be opened. A FIFO
// opened for writing does not wait for a reader (with none the open fails
// with ENXIO), and the descriptor then goes back to blocking I/O. Nothing
// is truncated before every check has passed, and only when Truncate says
// so.
TError OpenOutput(const char* Name, int Flags, bool Truncate, THandle& Handle) {
  bool Existed = false;
  struct stat Before;
  if (TError Code = CheckNameAgainstRule(Name, true, Existed, Before)) return Code;
  const int Opened = sys::Open(Name, O_WRONLY | Flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (Opened < 0) return WindowsErrorCode(errno);
  struct stat St;
  if (TError Code = CheckAndLock(Opened, true, Existed ? &Before : nullptr, Truncate, St)) {
    close(Opened);
    return Code;
  }
  fcntl(Opened, F_SETFL, fcntl(Opened, F_GETFL) & ~O_NONBLOCK);
  Hold(Opened, St, true, -1);
  Handle = Opened;
  return 0;
}

}  // namespace

// Beyond the rule's checks, a FIFO's: whether the run may read it at all,
// so that what is left to fail at its open is a system error no check by
// name could foresee.
TError CheckBeforeReading(const char* Name, bool& OpenIsSignal) {
  OpenIsSignal = false;
  bool Found = false;
  struct stat Named;
  if (TError Code = CheckNameAgainstRule(Name, false, Found, Named)) return Code;
  // Standard input's own FIFO or pipe is open already: reading it again
  // wakes nobody.
  if (!Found || !S_ISFIFO(Named.st_mode) || StandardInputReads(Named)) return 0;
  OpenIsSignal = true;
  if (faccessat(AT_FDCWD, Name, R_OK, AT_EACCESS) != 0) return WindowsErrorCode(errno);
  // Held from its check on, before its open: "output.txt" opened ahead of
  // it is refused when it is this FIFO, by any name.
  Hold(kNotOpenYet, Named, false, -1);
  return 0;
}

// The input is opened without waiting, and a FIFO's reader waits only
// after the open, as every reader of a pipe does, until its writer has
// written or has come and gone: Linux reports the end of a FIFO only after
// a writer has been there. Standard input's own open file knows where
// standard input stands (a file opened anew by its name would start at its
// beginning); its flags are standard input's and are left as they are.
TError OpenForReading(const char* Name, THandle& Handle, bool& ThroughStandardInput) {
  bool Found = false;
  struct stat Named;
  if (TError Code = CheckNameAgainstRule(Name, false, Found, Named)) return Code;
  // From here the input is held by its descriptor, or not at all.
  ReleaseHeldFile(kNotOpenYet);
  const int Opened = sys::Open(Name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (Opened < 0) return WindowsErrorCode(errno);
  // Not waiting was for the open; the reads wait.
  fcntl(Opened, F_SETFL, fcntl(Opened, F_GETFL) & ~O_NONBLOCK);
  struct stat St;
  TError Code = CheckAndLock(Opened, false, nullptr, false, St);
  int ReadFd = Opened;
  if (Code == 0 && StandardInputReads(St)) {
    ReadFd = sys::Duplicate(STDIN_FILENO);
    if (ReadFd < 0) Code = WindowsErrorCode(errno);
  } else if (Code == 0 && S_ISFIFO(St.st_mode)) {
    Code = WaitUntilReady(Opened, POLLIN);
  }
  if (Code != 0) {
    close(Opened);
    return Code;
  }
  ThroughStandardInput = ReadFd != Opened;
  Hold(ReadFd, St, false, ThroughStandardInput ? Opened : -1);
  Handle = ReadFd;
  return 0;
}

// A missing "output.txt" is not created here: it is created after the
// input's open, so that a run that fails at that open leaves no file
// behind.
TError OpenExistingForWriting(const char* Name, THandle& Handle) {
  Handle = kNoHandle;
  const TError Code = OpenOutput(Name, 0, false, Handle);
  return Code == kFileNotFound ? 0 : Code;
}

// Opened ahead, "output.txt" has passed every check and holds its lock: it
// is only emptied now.
TError CreateForWriting(const char* Name, THandle& Handle) {
  if (Handle == kNoHandle) return OpenOutput(Name, O_CREAT, true, Handle);
  const int Fd = static_cast<int>(Handle);
  struct stat St;
  if (sys::Fstat(Fd, &St) != 0) return WindowsErrorCode(errno);
  if (S_ISREG(St.st_mode) && sys::TruncateToEmpty(Fd) != 0) return WindowsErrorCode(errno);
  return 0;
}

void PrepareProcess() {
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

TError Read(THandle Handle, void* Buffer, std::size_t Size, std::size_t& Got) {
  const int Fd = static_cast<int>(Handle);
  Got = 0;
  for (;;) {
    ssize_t N = sys::Read(Fd, Buffer, Size);
    if (N >= 0) {
      Got = static_cast<std::size_t>(N);
      return 0;
    }
    // A broken pipe is the end of the data, not a failure.
    if (errno == EPIPE) return 0;
    TError Code = 0;
    if (!ReadyToRetry(Fd, POLLIN, Code)) return Code;
  }
}

TError Write(THandle Handle, const void* Buffer, std::size_t Size) {
  const int Fd = static_cast<int>(Handle);
  if (!ConvertsForTerminal(Fd)) return WriteAll(Fd, static_cast<const char*>(Buffer), Size);
  const unsigned char* Next = static_cast<const unsigned char*>(Buffer);
  const unsigned char* End = Next + Size;
  char Converted[512];
  while (Next < End) {
    std::size_t N = ConvertForTerminal(Next, End, Converted, sizeof Converted);
    if (TError Code = WriteAll(Fd, Converted, N)) return Code;
  }
  return 0;
}

TError Close(THandle Handle) {
  const int Fd = static_cast<int>(Handle);
  ReleaseHeldFile(Fd);
  return sys::Close(Fd) == 0 ? 0 : WindowsErrorCode(errno);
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

void EndProcess(int Status) { _exit(Status); }

}  // namespace os
