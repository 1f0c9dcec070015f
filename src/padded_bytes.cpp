// The growth of a padded buffer: its first bytes and the larger ones that
// long contents need.
#include "padded_bytes.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// The first buffer holds this many bytes; each one after is twice as large
// as the one before, or as large as its contents need.
constexpr std::size_t kFirstCapacity = 240;
// The largest a buffer's size can count, the padding behind it included.
constexpr std::size_t kMostCapacity = SIZE_MAX - kPadding;

// As an allocation that fails: the new handler, which ends the run with the
// report, or std::bad_alloc. Contents longer than a size can count have run
// out of memory as surely as those the system refuses.
[[noreturn]] void RunOutOfMemory() {
  if (std::new_handler Handler = std::get_new_handler()) Handler();
  throw std::bad_alloc();
}

// Bytes for Capacity and the padding, with Buffer's bytes copied in.
std::unique_ptr<char[]> LargerBytes(const TPaddedBuffer& Buffer, std::size_t Capacity) {
  std::unique_ptr<char[]> Bytes(new char[Capacity + kPadding]);
  if (Buffer.Size > 0) std::memcpy(Bytes.get(), Buffer.Bytes.get(), Buffer.Size);
  return Bytes;
}

}  // namespace

void AppendBytes(TPaddedBuffer& Buffer, std::string_view Bytes) {
  if (Bytes.size() > kMostCapacity - Buffer.Size) RunOutOfMemory();
  const std::size_t Size = Buffer.Size + Bytes.size();
  if (Buffer.Bytes == nullptr || Bytes.size() > Buffer.Capacity - Buffer.Size) {
    // Bytes may lie in the old bytes: they go only once Bytes is copied.
    const std::size_t Doubled =
        Buffer.Capacity <= kMostCapacity / 2 ? 2 * Buffer.Capacity : kMostCapacity;
    const std::size_t Capacity = std::max({Size, Doubled, kFirstCapacity});
    std::unique_ptr<char[]> Larger = LargerBytes(Buffer, Capacity);
    if (!Bytes.empty()) std::memcpy(Larger.get() + Buffer.Size, Bytes.data(), Bytes.size());
    Buffer.Bytes = std::move(Larger);
    Buffer.Capacity = Capacity;
  } else if (!Bytes.empty()) {
    std::memmove(Buffer.Bytes.get() + Buffer.Size, Bytes.data(), Bytes.size());
  }
  Buffer.Size = Size;
  std::memset(Buffer.Bytes.get() + Size, ' ', kPadding);
}

void MakeFirstBuffer(TPaddedBuffer& Buffer) {
  Buffer.Size = 0;
  Buffer.Bytes = LargerBytes(Buffer, kFirstCapacity);
  Buffer.Capacity = kFirstCapacity;
}
