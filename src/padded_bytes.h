// Bytes with room behind them. Most words and lines are a few dozen bytes
// long, and a memcpy of a few bytes is a call that costs more than the copy,
// while a copy of the fixed size kPadding is two plain moves; a word is
// looked at eight bytes at a time the same way. So the line being worked on
// is kept in a buffer with kPadding spaces behind its bytes (TLine), and
// views into it, or into other buffers kept so (the text files' buffers, the
// queue's store of words), are TPaddedBytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

inline constexpr std::size_t kPadding = 16;

// Eight bytes looked at at once: a test of each byte leaves its mark in the
// byte's high bit, and the first byte of the eight is the lowest.
static_assert(std::endian::native == std::endian::little, "the first byte of a load is its lowest");
inline constexpr std::uint64_t kEachByte = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

inline std::uint64_t EightBytesAt(const char* P) {
  std::uint64_t Bytes;
  std::memcpy(&Bytes, P, sizeof Bytes);
  return Bytes;
}

// The first byte of the eight from P that Marks marks; Marks must mark one.
inline const char* FirstMarked(const char* P, std::uint64_t Marks) {
  return P + std::countr_zero(Marks) / 8;
}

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

// A line in a buffer of its own: Size bytes, then kPadding spaces that are
// not part of it.
struct TLine {
  std::unique_ptr<char[]> Bytes;  // Capacity + kPadding bytes; none before the first byte
  std::size_t Size;
  std::size_t Capacity;
};

// The bytes of a line in a TLine, or what is left of them once words are cut
// off the front: kPadding spaces follow them, so a search for a space stops
// at their end at the latest, and every word in them is TPaddedBytes with a
// space behind it.
struct TPaddedLine {
  const char* Begin;
  const char* End;
};

inline TPaddedLine LineBytes(const TLine& Line) {
  return {Line.Bytes.get(), Line.Bytes.get() + Line.Size};
}
inline std::string_view LineText(const TLine& Line) { return {Line.Bytes.get(), Line.Size}; }

// Appends Bytes, which may lie anywhere, even in Line itself.
void AppendToLine(TLine& Line, std::string_view Bytes);
// Most appends are of a few dozen bytes and find the room: those are a
// padded copy and nothing else. Line must have its buffer, as ClearLine
// leaves it.
inline void AppendToLine(TLine& Line, TPaddedBytes Bytes) {
  const std::size_t Size = Bytes.Text.size();
  if (Size > Line.Capacity - Line.Size) return AppendToLine(Line, Bytes.Text);
  char* End = Line.Bytes.get() + Line.Size;
  CopyPadded(End, Bytes);
  std::memset(End + Size, ' ', kPadding);
  Line.Size += Size;
}
// Gives Line its first buffer.
void MakeLineBuffer(TLine& Line);
// Makes Line empty, keeping its buffer.
inline void ClearLine(TLine& Line) {
  if (Line.Bytes == nullptr) MakeLineBuffer(Line);
  Line.Size = 0;
  std::memset(Line.Bytes.get(), ' ', kPadding);
}
