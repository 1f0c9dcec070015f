// Bytes with room behind them. Most words and lines are a few dozen bytes
// long, and a memcpy of a few bytes is a call that costs more than the copy,
// while a copy of the fixed size kPadding is two plain moves. So every buffer
// a word or a line is copied from or into keeps kPadding bytes behind what it
// holds: the text files' buffers, and TPaddedBuffer, the buffer that grows,
// which holds the line being read and, once the line is handed to the queue,
// the bytes of the queue's words. A view into one of them is TPaddedBytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

inline constexpr std::size_t kPadding = 16;

// The bytes from Begin up to End count; kPadding bytes from End on may be
// read.
struct TPaddedBytes {
  const char* Begin;
  const char* End;
};

inline std::string_view TextOf(TPaddedBytes Bytes) {
  return {Bytes.Begin, static_cast<std::size_t>(Bytes.End - Bytes.Begin)};
}

// Copies the bytes to To, kPadding bytes at a time: the copy may read and
// write up to kPadding bytes past their end, so To must have the room.
inline void CopyPadded(char* To, TPaddedBytes Bytes) {
  const std::size_t Size = static_cast<std::size_t>(Bytes.End - Bytes.Begin);
  std::memcpy(To, Bytes.Begin, kPadding);
  for (std::size_t At = kPadding; At < Size; At += kPadding)
    std::memcpy(To + At, Bytes.Begin + At, kPadding);
}

// Size bytes in a buffer of their own that grows as they need, then kPadding
// spaces that are not part of them: a search for a space stops at their end
// at the latest, and short appends are padded copies.
struct TPaddedBuffer {
  std::unique_ptr<char[]> Bytes;  // Capacity + kPadding bytes; none before the first byte
  std::size_t Size;
  std::size_t Capacity;
};

inline TPaddedBytes BytesOf(const TPaddedBuffer& Buffer) {
  return {Buffer.Bytes.get(), Buffer.Bytes.get() + Buffer.Size};
}

// Appends Bytes, which may lie anywhere, even in Buffer itself, growing it
// (or making its first) as need be.
void AppendBytes(TPaddedBuffer& Buffer, std::string_view Bytes);
// Appends padded bytes. Most appends are of a few dozen bytes and find the
// room: those are a padded copy and nothing else. Buffer must have its
// bytes, as ClearBuffer leaves it.
inline void AppendPadded(TPaddedBuffer& Buffer, TPaddedBytes Bytes) {
  const std::size_t Size = static_cast<std::size_t>(Bytes.End - Bytes.Begin);
  if (Size > Buffer.Capacity - Buffer.Size) return AppendBytes(Buffer, TextOf(Bytes));
  char* End = Buffer.Bytes.get() + Buffer.Size;
  CopyPadded(End, Bytes);
  std::memset(End + Size, ' ', kPadding);
  Buffer.Size += Size;
}
// Gives Buffer its first bytes.
void MakeFirstBuffer(TPaddedBuffer& Buffer);
// Makes Buffer empty, keeping its bytes, or giving it its first.
inline void ClearBuffer(TPaddedBuffer& Buffer) {
  if (Buffer.Bytes == nullptr) MakeFirstBuffer(Buffer);
  Buffer.Size = 0;
  std::memset(Buffer.Bytes.get(), ' ', kPadding);
}
