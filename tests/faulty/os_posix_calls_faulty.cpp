// The system calls of os_posix_calls.h for the test-only program numtail_faulty:
// each is counted, the ones the fault plan names fail with their errno
// instead of being made, the write it names to cut short takes fewer bytes,
// and the one it names to pause at stops the process first.
// Each call goes by the name of the system call it makes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "fault_hooks.h"
#include "os_posix_calls.h"

namespace sys {

int Open(const char* Name, int Flags, mode_t Mode) {
  return InjectFault("open") ? -1 : open(Name, Flags, Mode);
}
int Fstat(int Fd, struct stat* St) { return InjectFault("fstat") ? -1 : fstat(Fd, St); }
int Flock(int Fd, int Operation) { return InjectFault("flock") ? -1 : flock(Fd, Operation); }
int TruncateToEmpty(int Fd) { return InjectFault("ftruncate") ? -1 : ftruncate(Fd, 0); }
int Duplicate(int Fd) { return InjectFault("fcntl") ? -1 : fcntl(Fd, F_DUPFD_CLOEXEC, 0); }
ssize_t Read(int Fd, void* Buffer, size_t Size) {
  return InjectFault("read") ? -1 : read(Fd, Buffer, Size);
}
ssize_t Write(int Fd, const void* Buffer, size_t Size) {
  if (InjectFault("write")) return -1;
  return write(Fd, Buffer, static_cast<size_t>(ShortWriteSize(static_cast<long>(Size))));
}
int Poll(pollfd* Fd) { return InjectFault("poll") ? -1 : poll(Fd, 1, -1); }
int Close(int Fd) { return InjectFault("close") ? -1 : close(Fd); }

}  // namespace sys
