// What the two source files of the POSIX layer share: the services of
// os_posix.cpp and the sharing rule of os_posix_sharing.cpp, which defines
// the two opens of os.h.
#pragma once

#include "os.h"

namespace os {

// Before Fd is closed: the file is no longer held, and its lock goes
// (os_posix_sharing.cpp).
void LetGo(int Fd);

// Waits, without a time limit, until Fd is ready for Event (POLLIN,
// POLLOUT), has its end or fails (os_posix.cpp).
TError WaitUntilReady(int Fd, short Event);

}  // namespace os
