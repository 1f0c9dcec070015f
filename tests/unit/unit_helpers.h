// What the unit tests of the core share: a line as the line reader leaves
// it, a word from anywhere but the queue's store, and the way past a failure
// for the tests that go on after one.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "padded_bytes.h"
#include "textfile.h"

inline TPaddedBuffer LineOf(std::string_view Text) {
  TPaddedBuffer Line{};
  ClearBuffer(Line);
  AppendBytes(Line, Text);
  return Line;
}

// Text in bytes of its own with room behind them, kept for the rest of the
// test's process.
inline TPaddedBytes Padded(std::string_view Text) {
  static std::deque<std::string> Kept;
  Kept.push_back(std::string(Text) + std::string(kPadding, '#'));
  return {Kept.back().data(), Kept.back().data() + Text.size()};
}

// Standard input as the tests leave it, never opened: a file they open
// never reads on from it.
inline TTextFile& UnopenedStandardInput() {
  static TTextFile StandardInput{};
  return StandardInput;
}

// Forgets a failure that a test made on purpose.
inline void ForgetPendingError() { TakePendingError(); }
