// The errno table of the POSIX layer: the Windows system code of the same
// meaning as an errno, for the failure report, which speaks in Windows codes
// on every system.
#pragma once

#include <cerrno>

#include "os.h"

namespace os {

constexpr TError kFileNotFound = 2;
constexpr TError kAccessDenied = 5;
constexpr TError kSharingViolation = 32;
// No Windows code is this large, so an errno without a row is never taken
// for one.
constexpr TError kErrnoBase = 100000;

struct TErrnoCode {
  int Errno;
  TError Code;  // the Win32 system error code of the same meaning
};

// Where two errno names share a value (EAGAIN and EWOULDBLOCK, EOPNOTSUPP
// and ENOTSUP on Linux), the second row is never reached, and is harmless.
// A failure that names no errno (0) is the general failure, as on Windows.
inline constexpr TErrnoCode kErrnoCodes[] = {
    {0, 31},              // ERROR_GEN_FAILURE
    {ENOENT, 2},          // ERROR_FILE_NOT_FOUND
    {ENOTDIR, 3},         // ERROR_PATH_NOT_FOUND
    {EMFILE, 4},          // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},          // ERROR_TOO_MANY_OPEN_FILES
    {EACCES, 5},          // ERROR_ACCESS_DENIED
    {EPERM, 5},           // ERROR_ACCESS_DENIED
    {EISDIR, 5},          // ERROR_ACCESS_DENIED
    {EROFS, 5},           // ERROR_ACCESS_DENIED
    {EBADF, 6},           // ERROR_INVALID_HANDLE
    {ENOMEM, 8},          // ERROR_NOT_ENOUGH_MEMORY
    {ENODEV, 20},         // ERROR_BAD_UNIT
    {EAGAIN, 32},         // ERROR_SHARING_VIOLATION: a lease refuses the open
    {EWOULDBLOCK, 32},    // ERROR_SHARING_VIOLATION
    {ETXTBSY, 32},        // ERROR_SHARING_VIOLATION: a running program's text
    {ENOLCK, 36},         // ERROR_SHARING_BUFFER_EXCEEDED
    {EOPNOTSUPP, 50},     // ERROR_NOT_SUPPORTED
    {ENOTSUP, 50},        // ERROR_NOT_SUPPORTED
    {EEXIST, 80},         // ERROR_FILE_EXISTS
    {EINVAL, 87},         // ERROR_INVALID_PARAMETER
    {ENOSPC, 112},        // ERROR_DISK_FULL
    {EDQUOT, 112},        // ERROR_DISK_FULL
    {ENOSYS, 120},        // ERROR_CALL_NOT_IMPLEMENTED
    {EBUSY, 170},         // ERROR_BUSY
    {ENAMETOOLONG, 206},  // ERROR_FILENAME_EXCED_RANGE
    {EFBIG, 223},         // ERROR_FILE_TOO_LARGE
    {EPIPE, 232},         // ERROR_NO_DATA: the pipe is being closed
    {ENXIO, 233},         // ERROR_PIPE_NOT_CONNECTED: a FIFO with no reader
    {EINTR, 995},         // ERROR_OPERATION_ABORTED
    {EFAULT, 998},        // ERROR_NOACCESS
    {ESTALE, 1006},       // ERROR_FILE_INVALID
    {EIO, 1117},          // ERROR_IO_DEVICE
    {ETIMEDOUT, 1460},    // ERROR_TIMEOUT
    {ELOOP, 1921},        // ERROR_CANT_RESOLVE_FILENAME
};

// The code of the first row for Errno; an errno without a row gives
// kErrnoBase + errno.
inline TError WindowsErrorCode(int Errno) {
  for (const TErrnoCode& Row : kErrnoCodes)
    if (Row.Errno == Errno) return Row.Code;
  return kErrnoBase + static_cast<TError>(Errno);
}

// A call that would have had to wait: a non-blocking stream not ready, or a
// lock that another holds. The two names share a value on Linux, not
// everywhere.
inline bool WouldBlock(int Errno) { return Errno == EAGAIN || Errno == EWOULDBLOCK; }

}  // namespace os
