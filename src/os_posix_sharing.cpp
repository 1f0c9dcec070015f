#include "os_posix_sharing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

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

// A FIFO's reader that waits for its writer wakes when a writer opens it, so
// the checks and the lock of a FIFO come before the open for writing: on a
// descriptor that reads without waiting, closed again before that open,
// since while it is open the FIFO has a reader of the run's own, and a FIFO
// with nobody else reading it must fail the open for writing. flock cannot
// hand a lock on from one descriptor to another: between the close here and
// the lock on the writing descriptor another run can take the FIFO, which
// then refuses this run only after its open for writing. A FIFO this run
// may not read is left to the lock on the writing descriptor.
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
