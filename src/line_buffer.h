// The line being worked on, in a buffer of its own that grows as the line
// needs, with kPadding spaces behind its bytes: a search for a space stops
// at the line's end at the latest, every word in it is TPaddedBytes with a
// space behind it, and short appends are padded copies.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "padded_bytes.h"

// Size bytes, then kPadding spaces that are not part of the line.
struct TLine {
  std::unique_ptr<char[]> Bytes;  // Capacity + kPadding bytes; none before the first byte
  std::size_t Size;
  std::size_t Capacity;
};

// The bytes of a line in a TLine, or what is left of them once words are
// cut off the front; the padding follows them.
struct TPaddedLine {
  const char* Begin;
  const char* End;
};

inline TPaddedLine LineBytes(const TLine& Line) {
  return {Line.Bytes.get(), Line.Bytes.get() + Line.Size};
}
inline std::string_view LineText(const TLine& Line) { return {Line.Bytes.get(), Line.Size}; }

// Appends Bytes, which may lie anywhere, even in Line itself, growing the
// buffer (or making the first) as need be.
void AppendToLine(TLine& Line, std::string_view Bytes);
// Appends padded bytes. Most appends are of a few dozen bytes and find the
// room: those are a padded copy and nothing else. Line must have its buffer,
// as ClearLine leaves it.
inline void AppendPaddedToLine(TLine& Line, TPaddedBytes Bytes) {
  const std::size_t Size = Bytes.Text.size();
  if (Size > Line.Capacity - Line.Size) return AppendToLine(Line, Bytes.Text);
  char* End = Line.Bytes.get() + Line.Size;
  CopyPadded(End, Bytes);
  std::memset(End + Size, ' ', kPadding);
  Line.Size += Size;
}
// Gives Line its first buffer.
void MakeLineBuffer(TLine& Line);
// Makes Line empty, keeping its buffer, or giving it its first.
inline void ClearLine(TLine& Line) {
  if (Line.Bytes == nullptr) MakeLineBuffer(Line);
  Line.Size = 0;
  std::memset(Line.Bytes.get(), ' ', kPadding);
}
