// Standard output on a terminal: the messages are code page 1251 bytes, and
// a terminal shows its own character set (UTF-8, KOI8-R, ...), so what goes
// to it is converted. Files, pipes and other character devices (/dev/null)
// get the bytes as they are.
#pragma once

#include <cstddef>

namespace os {

// Decides, once for the run, whether standard output is a terminal that
// needs the conversion, and if so builds the byte map for it.
void PrepareTerminalOutput();

// True when what is written to Fd is converted: Fd is standard output and
// PrepareTerminalOutput found it a terminal of another character set.
bool ConvertsForTerminal(int Fd);

// A byte of code page 1251 becomes at most this many bytes.
constexpr std::size_t kMaxConvertedByte = 4;

// Converts bytes from Next on into Out, as many as fit, and moves Next past
// them; gives the number of bytes in Out.
std::size_t ConvertForTerminal(const unsigned char*& Next, const unsigned char* End, char* Out,
                               std::size_t OutSize);

}  // namespace os
