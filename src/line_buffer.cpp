// The line buffer's growth: its first buffer and the larger ones a long line
// needs.
#include "line_buffer.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// The first buffer holds a line of this size; each one after is twice as
// large as the one before, or as large as the line needs.
constexpr std::size_t kFirstCapacity = 240;
// The largest a buffer's size can count, the padding behind it included.
constexpr std::size_t kMostCapacity = SIZE_MAX - kPadding;

// As an allocation that fails: the new handler, which ends the run with the
// report, or std::bad_alloc. A line longer than a size can count has run
// out of memory as surely as one the system refuses.
[[noreturn]] void RunOutOfMemory() {
  if (std::new_handler Handler = std::get_new_handler()) Handler();
  throw std::bad_alloc();
}

// A buffer of Capacity bytes and the padding, with Line's bytes copied in.
std::unique_ptr<char[]> LargerBuffer(const TLine& Line, std::size_t Capacity) {
  std::unique_ptr<char[]> Bytes(new char[Capacity + kPadding]);
  if (Line.Size > 0) std::memcpy(Bytes.get(), Line.Bytes.get(), Line.Size);
  return Bytes;
}

}  // namespace

void AppendToLine(TLine& Line, std::string_view Bytes) {
  if (Bytes.size() > kMostCapacity - Line.Size) RunOutOfMemory();
  const std::size_t Size = Line.Size + Bytes.size();
  if (Line.Bytes == nullptr || Bytes.size() > Line.Capacity - Line.Size) {
    // Bytes may lie in the old buffer: it goes only once they are copied.
    const std::size_t Doubled =
        Line.Capacity <= kMostCapacity / 2 ? 2 * Line.Capacity : kMostCapacity;
    const std::size_t Capacity = std::max({Size, Doubled, kFirstCapacity});
    std::unique_ptr<char[]> Larger = LargerBuffer(Line, Capacity);
    if (!Bytes.empty()) std::memcpy(Larger.get() + Line.Size, Bytes.data(), Bytes.size());
    Line.Bytes = std::move(Larger);
    Line.Capacity = Capacity;
  } else if (!Bytes.empty()) {
    std::memmove(Line.Bytes.get() + Line.Size, Bytes.data(), Bytes.size());
  }
  Line.Size = Size;
  std::memset(Line.Bytes.get() + Size, ' ', kPadding);
}

void MakeLineBuffer(TLine& Line) {
  Line.Size = 0;
  Line.Bytes = LargerBuffer(Line, kFirstCapacity);
  Line.Capacity = kFirstCapacity;
}
