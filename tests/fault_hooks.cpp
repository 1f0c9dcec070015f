// The fault hooks of the test-only program numtail_faulty, linked into it
// and into nothing else. NUMTAIL_FAIL="N:E" makes the N-th system call of
// os_posix_calls.h fail with errno E (counted from 1); NUMTAIL_FAIL_ALLOC="N"
// makes the N-th memory allocation fail as if memory had run out. Unset, the
// program runs as shipped.
#include "fault_hooks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long ParseCount(const char* Text) {
  if (Text == nullptr || *Text == '\0') return 0;
  return std::strtol(Text, nullptr, 10);
}

struct TFaultPlan {
  long FailCall = 0;
  int FailErrno = 0;
  long FailAllocation = 0;
  long Calls = 0;
  long Allocations = 0;
};

TFaultPlan& Plan() {
  static TFaultPlan P = [] {
    TFaultPlan Init;
    if (const char* Setting = std::getenv("NUMTAIL_FAIL")) {
      Init.FailCall = ParseCount(Setting);
      if (const char* Colon = std::strchr(Setting, ':')) Init.FailErrno = std::atoi(Colon + 1);
    }
    Init.FailAllocation = ParseCount(std::getenv("NUMTAIL_FAIL_ALLOC"));
    return Init;
  }();
  return P;
}

bool InjectAllocationFault() {
  TFaultPlan& P = Plan();
  return ++P.Allocations == P.FailAllocation;
}

}  // namespace

bool InjectFault() {
  TFaultPlan& P = Plan();
  if (++P.Calls != P.FailCall) return false;
  errno = P.FailErrno;
  return true;
}

// Allocation goes through malloc, so that a failure can be injected; it
// behaves like the library's own operator new, new handler included.
void* operator new(std::size_t Size) {
  for (;;) {
    void* P = InjectAllocationFault() ? nullptr : std::malloc(Size != 0 ? Size : 1);
    if (P != nullptr) return P;
    std::new_handler Handler = std::get_new_handler();
    if (Handler == nullptr) throw std::bad_alloc();
    Handler();
  }
}
void* operator new[](std::size_t Size) { return ::operator new(Size); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
