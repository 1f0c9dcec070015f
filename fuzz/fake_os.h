// An operating-system layer over memory for the fuzz targets: one file to
// read, delivered in the chunk sizes the fuzz input picks (as a pipe would),
// and one file to write, whose every system write is recorded. Nothing
// touches the disk, so a run is fast and repeatable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os.h"

// The handles the fake hands out.
constexpr os::THandle kFakeInput = 3;
constexpr os::THandle kFakeOutput = 4;

struct TFakeOs {
  // Reading: the file's bytes and the sizes of the successive reads, used in
  // turn and over again from the first when they run out.
  std::string Input;
  std::vector<std::uint32_t> Chunks;
  std::size_t NextChunk;
  std::size_t InputPos;
  // The code a read at the end of the data fails with; 0 ends it cleanly.
  os::TError ErrorAtEnd;
  // Set once a read has handed out byte 26: nothing may be read after it.
  bool EndOfTextDelivered;
  std::size_t Reads;

  // Writing: the bytes in the order they reached the system, and the size
  // of every write.
  std::string Output;
  std::vector<std::size_t> WriteSizes;
  int OutputCloses;
};

extern TFakeOs FakeOs;

// Forgets everything of the previous run.
void ResetFakeOs();

// Stops the fuzz run with a message that tells what went wrong.
[[noreturn]] void FuzzFail(const char* What, const std::string& Expected, const std::string& Got);

// The bytes of Text with the unprintable ones escaped, cut to a readable size.
std::string Printable(const std::string& Text);
