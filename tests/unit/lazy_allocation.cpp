// The unit tests' operator new. An allocation of kLazyFrom bytes or more is
// an anonymous mapping that the system backs with memory only where it is
// written (MAP_NORESERVE), so that a test can hand the queue a line of more
// than 4 GiB and touch only the pages that hold its words; smaller ones are
// malloc's, with the new handler as the library's operator new has it.
#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kLazyFrom = std::size_t{1} << 30;

// The mappings handed out and not yet deleted; a test needs one or two.
struct TMapping {
  void* Start;
  std::size_t Size;
};
TMapping Mappings[8];

void* MapLazily(std::size_t Size) {
  for (TMapping& Slot : Mappings) {
    if (Slot.Start != nullptr) continue;
    void* P = mmap(nullptr, Size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (P == MAP_FAILED) return nullptr;
    Slot = {P, Size};
    return P;
  }
  return nullptr;
}

// True when P was a mapping of MapLazily's, which is gone now.
bool UnmapLazy(void* P) {
  if (P == nullptr) return false;
  for (TMapping& Slot : Mappings) {
    if (Slot.Start != P) continue;
    munmap(Slot.Start, Slot.Size);
    Slot = {};
    return true;
  }
  return false;
}

}  // namespace

void* operator new(std::size_t Size) {
  for (;;) {
    void* P = Size >= kLazyFrom ? MapLazily(Size) : std::malloc(Size != 0 ? Size : 1);
    if (P != nullptr) return P;
    std::new_handler Handler = std::get_new_handler();
    if (Handler == nullptr) throw std::bad_alloc();
    Handler();
  }
}
void* operator new[](std::size_t Size) { return ::operator new(Size); }
void operator delete(void* P) noexcept {
  if (!UnmapLazy(P)) std::free(P);
}
void operator delete[](void* P) noexcept { ::operator delete(P); }
void operator delete(void* P, std::size_t) noexcept { ::operator delete(P); }
void operator delete[](void* P, std::size_t) noexcept { ::operator delete(P); }
