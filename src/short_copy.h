// Short copies as one fixed move. Most words are a few bytes long, and a
// memcpy of a few bytes is a call that costs more than the copy; a memcpy of
// the fixed size kShortCopy is two plain moves. The fixed move reads and
// writes past the bytes that matter, so it is used only on padded storage:
// storage that may be read, or written, kShortCopy bytes from the start of
// any copy. Padded are a line while RearrangeLine cuts it (it appends
// kShortCopy spaces), the node blocks of the queue (they end kShortCopy
// bytes short) and the buffer of a text file (it has kShortCopy bytes of
// room behind it).
#pragma once

#include <cstddef>
#include <cstring>

inline constexpr std::size_t kShortCopy = 16;

// Copies Size bytes from From to To, both padded.
inline void CopyPadded(char* To, const char* From, std::size_t Size) {
  if (Size < kShortCopy)
    std::memcpy(To, From, kShortCopy);
  else
    std::memcpy(To, From, Size);
}
