// Unit tests of the failure report: its message table, its form, and what
// standard output holds back written out before it.
#include "failure_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "harness.h"

namespace {

// Codes with a text of their own give that text; the others, 32 and 112 among them, give "I/O
// error " and the code in decimal, unpadded and uncut, as 100005 shows.
TEST(FailureReport, MessagesFollowTheCodeTable) {
  struct {
    os::TError Code;
    const char* Message;
  } const Cases[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {32, "I/O error 32"},
      {112, "I/O error 112"},
      {123, "I/O error 123"},
      {100005, "I/O error 100005"},
  };
  for (const auto& C : Cases) {
    char Message[kMaxMessage];
    FormatErrorMessage(C.Code, Message);
    EXPECT_STREQ(Message, C.Message);
  }
}

TEST(FailureReport, HasTheFixedPatternAndOneFullStop) {
  char Report[kMaxReport];
  // The address comes out as eight upper-case hex digits, so 0x1A2B is padded to 00001A2B. This
  // message gets its full stop from the report; the next one brings its own and must not get a
  // second.
  size_t N = FormatReport("EInOutError", "numtail", 0x1A2B, "I/O error 32", Report);
  EXPECT_EQ(std::string(Report, N),
            "Exception EInOutError in module numtail at 00001A2B.\r\nI/O error 32.\r\n");
  N = FormatReport("EOutOfMemory", "numtail.exe", 0xFFFFFFFF, "Out of memory.", Report);
  EXPECT_EQ(std::string(Report, N),
            "Exception EOutOfMemory in module numtail.exe at FFFFFFFF.\r\nOut of memory.\r\n");
  N = FormatReport("EInOutError", "m", 1, "", Report);
  EXPECT_EQ(std::string(Report, N), "Exception EInOutError in module m at 00000001.\r\n\r\n");
}

TEST(FailureReport, StaysWithin1024Bytes) {
  char Report[kMaxReport];
  const std::string Module(5000, 'm');
  size_t N = FormatReport("EInOutError", Module.c_str(), 1, "I/O error 5", Report);
  // The module name alone overfills the buffer, so the report is cut. The length returned leaves
  // out the terminator, which then takes the last byte.
  EXPECT_EQ(N, kMaxReport - 1);
  EXPECT_EQ(Report[N], '\0');
}

// Standard output and standard error go to one file, so the order of the
// two shows: the bytes standard output held come first, whole, then the
// report.
TEST(FailureReport, WhatStandardOutputHoldsGoesOutBeforeTheReport) {
  char Path[] = "/tmp/numtail-report.XXXXXX";
  const int Fd = mkstemp(Path);
  ASSERT_GE(Fd, 0);
  const std::string Held = "held back";
  // The statement runs in a child process, so neither its redirections nor its exit touch the
  // test's own. Both descriptors are duplicates of Fd and share one file offset, so each write
  // lands behind the one before.
  EXPECT_EXIT(
      {
        dup2(Fd, STDOUT_FILENO);
        dup2(Fd, STDERR_FILENO);
        const std::size_t Count = Held.size();
        SetStandardOutputForReport(os::GetStdHandle(os::TStdStream::Output), Held.data(), &Count);
        FailRun("EInOutError", "Disk full", 0x1A2B);
      },
      ::testing::ExitedWithCode(1), "");
  close(Fd);
  const std::string Written = ReadFileBytes(Path);
  unlink(Path);
  // "held back" has 9 bytes and "Exception " 10, so the first 19 bytes must be exactly these two.
  EXPECT_EQ(Written.substr(0, Held.size() + 10), Held + "Exception ") << Written;
  EXPECT_NE(Written.find(" at 00001A2B.\r\nDisk full.\r\n"), std::string::npos) << Written;
}

}  // namespace
