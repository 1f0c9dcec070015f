// The fault hooks of the test-only program numtail_faulty, linked into it
// and into nothing else. Unset, the program runs as shipped.
// - NUMTAIL_FAIL="N:E" makes the N-th system call of os_posix_calls.h fail
//   with errno E (counted from 1); "NAME:N:E" the N-th call of the system
//   call NAME; up to four such entries, separated by commas, fail a call
//   each ("12:28,close:2:5").
// - NUMTAIL_SHORT_WRITE="N:K" makes the N-th call, a write, take only its
//   first K bytes (none for 0) and say so, as a disk that fills does.
// - NUMTAIL_FAIL_ALLOC="N" makes the N-th memory allocation fail as if
//   memory had run out.
// - NUMTAIL_PAUSE="NAME:N" stops the process (SIGSTOP) just before it makes
//   its N-th call of the system call NAME, so that a test can meet it there
//   with another run and let it go on with SIGCONT.
#include "fault_hooks.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long ParseCount(const char* Text) {
  if (Text == nullptr || *Text == '\0') return 0;
  return std::strtol(Text, nullptr, 10);
}

constexpr int kMaxFailures = 4;
constexpr std::size_t kMaxCallName = 32;

// One call to fail: the N-th of all calls, or, when Name is set, the N-th
// call of that system call.
struct TFailure {
  char Name[kMaxCallName] = "";
  long Call = 0;
  int Errno = 0;
};

// The calls of each system call made so far, by name.
struct TCallCount {
  char Name[kMaxCallName] = "";
  long Calls = 0;
};

struct TFaultPlan {
  TFailure Fail[kMaxFailures];
  int FailCount = 0;
  long ShortWriteCall = 0;
  long ShortWriteSize = 0;
  long FailAllocation = 0;
  // Plain arrays: the plan is also made inside operator new.
  char PauseCall[kMaxCallName] = "";
  long PauseAt = 0;
  long Calls = 0;
  TCallCount CallsOf[16];
  long Allocations = 0;
};

// Copies the name in front of Colon into Name; false when it does not fit.
bool TakeName(const char* Text, const char* Colon, char (&Name)[kMaxCallName]) {
  const std::size_t Length = static_cast<std::size_t>(Colon - Text);
  if (Length >= kMaxCallName) return false;
  std::memcpy(Name, Text, Length);
  Name[Length] = '\0';
  return true;
}

// One entry of NUMTAIL_FAIL: "N:E" or "NAME:N:E".
void ParseFailure(const char* Entry, TFailure& F) {
  if (std::isalpha(static_cast<unsigned char>(*Entry))) {
    const char* Colon = std::strchr(Entry, ':');
    if (Colon == nullptr || !TakeName(Entry, Colon, F.Name)) return;
    Entry = Colon + 1;
  }
  F.Call = ParseCount(Entry);
  if (const char* Colon = std::strchr(Entry, ':')) F.Errno = std::atoi(Colon + 1);
}

TFaultPlan& Plan() {
  static TFaultPlan P = [] {
    TFaultPlan Init;
    for (const char* Entry = std::getenv("NUMTAIL_FAIL");
         Entry != nullptr && *Entry != '\0' && Init.FailCount < kMaxFailures;) {
      ParseFailure(Entry, Init.Fail[Init.FailCount++]);
      const char* Comma = std::strchr(Entry, ',');
      Entry = Comma != nullptr ? Comma + 1 : nullptr;
    }
    if (const char* Setting = std::getenv("NUMTAIL_SHORT_WRITE")) {
      Init.ShortWriteCall = ParseCount(Setting);
      if (const char* Colon = std::strchr(Setting, ':'))
        Init.ShortWriteSize = ParseCount(Colon + 1);
    }
    Init.FailAllocation = ParseCount(std::getenv("NUMTAIL_FAIL_ALLOC"));
    if (const char* Setting = std::getenv("NUMTAIL_PAUSE")) {
      const char* Colon = std::strchr(Setting, ':');
      if (Colon != nullptr && TakeName(Setting, Colon, Init.PauseCall))
        Init.PauseAt = ParseCount(Colon + 1);
    }
    return Init;
  }();
  return P;
}

// Counts a call of the system call Name; gives how many there have been.
long CountCallOf(TFaultPlan& P, const char* Name) {
  for (TCallCount& C : P.CallsOf) {
    if (C.Name[0] == '\0') std::snprintf(C.Name, sizeof C.Name, "%s", Name);
    if (std::strcmp(C.Name, Name) == 0) return ++C.Calls;
  }
  return 0;
}

bool InjectAllocationFault() {
  TFaultPlan& P = Plan();
  return ++P.Allocations == P.FailAllocation;
}

}  // namespace

bool InjectFault(const char* Call) {
  TFaultPlan& P = Plan();
  const long CallOfName = CountCallOf(P, Call);
  if (P.PauseAt > 0 && std::strcmp(P.PauseCall, Call) == 0 && CallOfName == P.PauseAt)
    raise(SIGSTOP);
  ++P.Calls;
  for (int I = 0; I < P.FailCount; ++I) {
    const TFailure& F = P.Fail[I];
    const bool Named = F.Name[0] != '\0';
    if (Named ? std::strcmp(F.Name, Call) != 0 || F.Call != CallOfName : F.Call != P.Calls)
      continue;
    errno = F.Errno;
    return true;
  }
  return false;
}

long ShortWriteSize(long Size) {
  const TFaultPlan& P = Plan();
  return P.Calls == P.ShortWriteCall && P.ShortWriteSize < Size ? P.ShortWriteSize : Size;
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
