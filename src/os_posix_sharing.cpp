// The two opens of os.h, OpenForReading and CreateForWriting, with the
// sharing rule of the Windows build, kept on POSIX. There the sharing
// flags keep every other holder of the two files apart; here the process
// keeps the rule by hand for the files it holds, and takes advisory locks
// against other processes:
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
// - Against other processes, an open regular file or FIFO is locked with
//   flock(2) without waiting: shared for the input, exclusive for
//   "output.txt", which is opened without truncation, checked, locked and
//   only then truncated. A lock that another process holds fails the open at
//   once with 32; the program never waits. flock locks belong to the open
//   file, so two opens in one process exclude each other as well. A file
//   system that refuses locks leaves the in-process rule alone to hold. The
//   locks are advisory: a program that takes none (an editor, truncate) is
//   not kept out. A FIFO lives in a directory like a regular file, and two
//   runs writing into it would mix their lines; a run holds a FIFO's lock
//   before it does anything that wakes another run on it (waiting as its
//   reader, opening it for writing), so that of a reading and a writing run
//   one is refused and the other goes on as if it were alone. Devices are
//   not locked: their lock would be shared with every other user of the
//   device (/dev/null), and they hold no content.
// - "output.txt" that nobody may write (no write permission bit set) is
//   read-only and is refused with 5, also for root, who passes every
//   permission test: Windows refuses a file with the read-only attribute,
//   whoever asks.
// - The input may be the file standard input reads (/dev/stdin, or any other
//   name of the same pipe or file). It is then read through standard input's
//   own open file, from where standard input stands.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "os.h"
#include "os_posix.h"
#include "os_posix_calls.h"
#include "os_posix_errors.h"

namespace os {
namespace {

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

// The checks and the lock of a file just opened, in the order the rule
// gives them. Before: "output.txt" as it stood before the open, when it was
// there; nullptr otherwise.
TError CheckAndLock(int Fd, bool Writing, const struct stat* Before, struct stat& St) {
  if (sys::Fstat(Fd, &St) != 0) return WindowsErrorCode(errno);
  if (Before != nullptr && SameFile(St, Before->st_dev, Before->st_ino) && NobodyMayWrite(St))
    return kAccessDenied;
  if (ConflictsWithHeldFile(St, Writing)) return kSharingViolation;
  const bool Regular = S_ISREG(St.st_mode);
  if (Regular || S_ISFIFO(St.st_mode))
    if (TError Code = LockAgainstOthers(Fd, Writing)) return Code;
  if (Writing && Regular && sys::TruncateToEmpty(Fd) != 0) return WindowsErrorCode(errno);
  return 0;
}

// A writer that opens a FIFO wakes the reader waiting on it as soon as it
// writes or goes, so the checks and the lock of a FIFO come before the open
// for writing: on a descriptor that reads without waiting, closed again
// before that open, since while it is open the FIFO has a reader of the
// run's own, and a FIFO with nobody else reading it must fail the open for
// writing. flock cannot hand a lock on from one descriptor to another:
// between the close here and the lock on the writing descriptor another run
// can take the FIFO, which then refuses this run only after its open for
// writing. A FIFO this run may not read is left to the lock on the writing
// descriptor.
TError CheckFifoBeforeWriting(const char* Name) {
  const int Probe = sys::Open(Name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (Probe < 0) return 0;
  struct stat St;
  const TError Code = CheckAndLock(Probe, true, nullptr, St);
  close(Probe);
  return Code;
}

}  // namespace

// The input is opened without waiting, even a FIFO with no writer yet: a
// reader waiting in its open would count as the FIFO's reader before it
// holds its lock, and a run that writes the FIFO would take the lock and
// write to it. Only once the lock is held does a FIFO's reader wait, as
// every reader of a pipe does, until its writer has written or has come and
// gone: Linux reports the end of a FIFO only after a writer has been there,
// also one that came while the run was stopped. Standard input's own open
// file knows where standard input stands (a file opened anew by its name
// would start at its beginning); its flags are standard input's and are
// left as they are.
TError OpenForReading(const char* Name, THandle& Handle, bool& ThroughStandardInput) {
  HoldStandardStreams();
  const int Opened = sys::Open(Name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (Opened < 0) return WindowsErrorCode(errno);
  // Not waiting was for the open; the reads wait.
  fcntl(Opened, F_SETFL, fcntl(Opened, F_GETFL) & ~O_NONBLOCK);
  struct stat St;
  TError Code = CheckAndLock(Opened, false, nullptr, St);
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

// A FIFO opened for writing does not wait for a reader (with none the open
// fails), and the descriptor then goes back to blocking I/O. Nothing is
// truncated before every check has passed.
TError CreateForWriting(const char* Name, THandle& Handle) {
  HoldStandardStreams();
  // Whether "output.txt" was there before the open, which may create it: a
  // file created now under a umask that leaves no write bit is not the
  // read-only file of the rule.
  struct stat Before;
  const bool Existed = stat(Name, &Before) == 0;
  if (Existed && S_ISFIFO(Before.st_mode))
    if (TError Code = CheckFifoBeforeWriting(Name)) return Code;
  const int Opened = sys::Open(Name, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (Opened < 0) return WindowsErrorCode(errno);
  struct stat St;
  if (TError Code = CheckAndLock(Opened, true, Existed ? &Before : nullptr, St)) {
    close(Opened);
    return Code;
  }
  fcntl(Opened, F_SETFL, fcntl(Opened, F_GETFL) & ~O_NONBLOCK);
  Hold(Opened, St, true, -1);
  Handle = Opened;
  return 0;
}

void LetGo(int Fd) {
  for (int I = 0; I < HeldFileCount; ++I) {
    if (HeldFiles[I].Fd != Fd) continue;
    // The descriptor that only carries the lock: closing it lets the lock go.
    if (HeldFiles[I].LockFd >= 0) close(HeldFiles[I].LockFd);
    HeldFiles[I] = HeldFiles[--HeldFileCount];
    return;
  }
}

}  // namespace os
