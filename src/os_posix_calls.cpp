// The plain system calls behind os_posix_calls.h, as numtail makes them.
#include "os_posix_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sys {

int Open(const char* Name, int Flags, mode_t Mode) { return open(Name, Flags, Mode); }
int Fstat(int Fd, struct stat* St) { return fstat(Fd, St); }
int Flock(int Fd, int Operation) { return flock(Fd, Operation); }
int TruncateToEmpty(int Fd) { return ftruncate(Fd, 0); }
int Duplicate(int Fd) { return fcntl(Fd, F_DUPFD_CLOEXEC, 0); }
ssize_t Read(int Fd, void* Buffer, size_t Size) { return read(Fd, Buffer, Size); }
ssize_t Write(int Fd, const void* Buffer, size_t Size) { return write(Fd, Buffer, Size); }
int Poll(pollfd* Fd) { return poll(Fd, 1, -1); }
int Close(int Fd) { return close(Fd); }

}  // namespace sys
