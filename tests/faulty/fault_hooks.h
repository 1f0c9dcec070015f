// The fault plan of the test-only program numtail_faulty (fault_hooks.cpp).
#pragma once

// Counts a system call, Call being the name of the system call it makes
// ("open", "flock", ...); stops the process first when it is the one to
// pause at, and gives true, with errno set, when it is the one to fail.
bool InjectFault(const char* Call);

// The bytes the call just counted, a write of Size bytes, takes: Size, or
// fewer when it is the write the plan cuts short.
long ShortWriteSize(long Size);
