// Unit tests of the failure report: its message table and its form.
#include "failure_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
  EXPECT_EQ(N, kMaxReport - 1);
  EXPECT_EQ(Report[N], '\0');
}

}  // namespace
