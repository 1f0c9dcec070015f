// The system calls of the POSIX layer whose failure becomes an error code of
// the run: the link-time seam of the layer. The layer makes them only through
// these functions, so that the test-only program can link a copy of this
// file's functions that fails any one of them, or stops just before one, on
// request (tests/faulty/os_posix_calls_faulty.cpp); numtail links the plain calls of
// os_posix_calls.cpp. The layer's other calls ask a question (stat, fstat,
// isatty, readlink) whose failure only steers a choice, set a descriptor's
// flags (fcntl), or close a descriptor with their own result ignored.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace sys {

int Open(const char* Name, int Flags, mode_t Mode);
int Fstat(int Fd, struct stat* St);
int Flock(int Fd, int Operation);
int TruncateToEmpty(int Fd);
// A copy of Fd, closed on exec.
int Duplicate(int Fd);
ssize_t Read(int Fd, void* Buffer, size_t Size);
ssize_t Write(int Fd, const void* Buffer, size_t Size);
// Waits, without a time limit, for the one descriptor of Fd.
int Poll(pollfd* Fd);
int Close(int Fd);

}  // namespace sys
