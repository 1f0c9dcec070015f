// Bytes that may be read kPadding bytes past their start, whatever their
// size. Most words are a few bytes long, and a memcpy of a few bytes is a
// call that costs more than the copy, while a memcpy of the fixed size
// kPadding is two plain moves: CopyPadded copies a short word that way, which
// reads bytes past the word's end, so it takes its source as TPaddedBytes,
// and only the queue's store of words, which keeps kPadding bytes behind the
// last of them, makes TPaddedBytes. The destination must have kPadding bytes
// of room from To.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

inline constexpr std::size_t kPadding = 16;

struct TPaddedBytes {
  std::string_view Text;  // the bytes that count; kPadding may be read from Text.data()
};

// Copies Bytes.Text to To.
inline void CopyPadded(char* To, TPaddedBytes Bytes) {
  if (Bytes.Text.size() < kPadding)
    std::memcpy(To, Bytes.Text.data(), kPadding);
  else
    std::memcpy(To, Bytes.Text.data(), Bytes.Text.size());
}
