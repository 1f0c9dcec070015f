// The fault hooks of the test-only program numtail_faulty, linked into it
// and into nothing else. NUMTAIL_FAIL="N:E" makes the N-th system call of
// os_posix_calls.h fail with errno E (counted from 1); NUMTAIL_FAIL_ALLOC="N"
// makes the N-th memory allocation fail as if memory had run out;
// NUMTAIL_PAUSE="NAME:N" stops the process (SIGSTOP) just before it makes its
// N-th call of the system call NAME, so that a test can meet it there with
// another run and let it go on with SIGCONT. Unset, the program runs as
// shipped.
#include "fault_hooks.h"

#include <cerrno>
#include <csignal>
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
  // A plain array: the plan is also made inside operator new.
  char PauseCall[32] = "";
  long PauseAt = 0;
  long Calls = 0;
  long PauseCalls = 0;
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
    if (const char* Setting = std::getenv("NUMTAIL_PAUSE")) {
      const char* Colon = std::strchr(Setting, ':');
      const std::size_t Length = Colon != nullptr ? static_cast<std::size_t>(Colon - Setting) : 0;
      if (Colon != nullptr && Length < sizeof Init.PauseCall) {
        std::memcpy(Init.PauseCall, Setting, Length);
        Init.PauseCall[Length] = '\0';
        Init.PauseAt = ParseCount(Colon + 1);
      }
    }
    return Init;
  }();
  return P;
}

bool InjectAllocationFault() {
  TFaultPlan& P = Plan();
  return ++P.Allocations == P.FailAllocation;
}

}  // namespace

bool InjectFault(const char* Call) {
  TFaultPlan& P = Plan();
  if (P.PauseAt > 0 && std::strcmp(P.PauseCall, Call) == 0 && ++P.PauseCalls == P.PauseAt)
    raise(SIGSTOP);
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
