// The fault plan of the test-only program numtail_faulty (fault_hooks.cpp).
#pragma once

// Counts a system call; true, with errno set, when it is the one to fail.
bool InjectFault();
