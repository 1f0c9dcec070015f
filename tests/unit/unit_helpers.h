// What the unit tests of the core share: a line as the line reader leaves
// it, and the way past a failure for the tests that go on after one.
#pragma once

#include <string_view>

#include "line_buffer.h"
#include "os.h"

inline TLine LineOf(std::string_view Text) {
  TLine Line{};
  ClearLine(Line);
  AppendToLine(Line, Text);
  return Line;
}

// The text files' pending failure code, which the program sets in
// textfile.cpp only and reads through PendingError().
extern os::TError PendingErrorCode;
inline void ForgetPendingError() { PendingErrorCode = 0; }
