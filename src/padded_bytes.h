// Bytes with room behind them. Most words and lines are a few dozen bytes
// long, and a memcpy of a few bytes is a call that costs more than the copy,
// while a copy of the fixed size kPadding is two plain moves. So every
// buffer a word or a line is copied from or into keeps kPadding bytes behind
// what it holds (the line buffer, the text files' buffers, the queue's store
// of words), and a view into one of them is TPaddedBytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

inline constexpr std::size_t kPadding = 16;

struct TPaddedBytes {
  std::string_view Text;  // the bytes that count; kPadding bytes behind them may be read
};

// Copies Bytes.Text to To, kPadding bytes at a time: the copy may read and
// write up to kPadding bytes past its end, so To must have the room.
inline void CopyPadded(char* To, TPaddedBytes Bytes) {
  std::memcpy(To, Bytes.Text.data(), kPadding);
  for (std::size_t At = kPadding; At < Bytes.Text.size(); At += kPadding)
    std::memcpy(To + At, Bytes.Text.data() + At, kPadding);
}
