// The pending failure code, and forming the failure report and ending the
// run with it.
#include "failure_report.h"

#include <cstdio>
#include <cstring>

namespace {

// Set by RecordFailure only.
os::TError PendingErrorCode = 0;

// Standard output as SetStandardOutputForReport names it; no bytes until
// then.
os::THandle StandardOutput = os::kNoHandle;
const char* StandardOutputBuffer = nullptr;
const std::size_t* StandardOutputHeld = nullptr;

// Nothing that fails from here on can change the outcome: what comes of
// the write is ignored.
void WriteOutStandardOutput() {
  if (StandardOutputHeld != nullptr && *StandardOutputHeld > 0)
    os::Write(StandardOutput, StandardOutputBuffer, *StandardOutputHeld);
}

// The messages of the codes the report names in words; every other code is
// "I/O error" and its number.
struct TErrorMessage {
  os::TError Code;
  const char* Text;
};
constexpr TErrorMessage kErrorMessages[] = {
    {2, "File not found"},
    {3, "Invalid filename"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {100, "Read beyond end of file"},
    {os::kShortWrite, "Disk full"},
    {106, "Invalid numeric input"},
};

}  // namespace

bool RecordFailure(os::TError Code) {
  if (Code == 0) return false;
  PendingErrorCode = Code;
  return true;
}

os::TError PendingError() { return PendingErrorCode; }

os::TError TakePendingError() {
  const os::TError Code = PendingErrorCode;
  PendingErrorCode = 0;
  return Code;
}

void SetStandardOutputForReport(os::THandle Handle, const char* Buffer, const std::size_t* Held) {
  StandardOutput = Handle;
  StandardOutputBuffer = Buffer;
  StandardOutputHeld = Held;
}

void FormatErrorMessage(os::TError Code, char (&Message)[kMaxMessage]) {
  for (const TErrorMessage& Row : kErrorMessages) {
    if (Row.Code == Code) {
      std::snprintf(Message, sizeof Message, "%s", Row.Text);
      return;
    }
  }
  std::snprintf(Message, sizeof Message, "I/O error %u", static_cast<unsigned>(Code));
}

std::size_t FormatReport(const char* ClassName, const char* ModuleName, std::uint32_t Site,
                         const char* Message, char (&Report)[kMaxReport]) {
  std::size_t Length = std::strlen(Message);
  const char* Stop = Length > 0 && Message[Length - 1] != '.' ? "." : "";
  int N = std::snprintf(Report, sizeof Report, "Exception %s in module %s at %08X.\r\n%s%s\r\n",
                        ClassName, ModuleName, static_cast<unsigned>(Site), Message, Stop);
  if (N < 0) N = 0;
  return static_cast<std::size_t>(N) < sizeof Report ? static_cast<std::size_t>(N)
                                                     : sizeof Report - 1;
}

void FailRun(const char* ClassName, const char* Message, std::uint32_t Site) {
  WriteOutStandardOutput();
  // A name longer than the whole report could not show in it anyway.
  char ModuleName[kMaxReport];
  os::GetModuleName(ModuleName, sizeof ModuleName);
  char Report[kMaxReport];
  std::size_t Length = FormatReport(ClassName, ModuleName, Site, Message, Report);
  os::ToOemCharset(Report);
  os::THandle Err = os::GetStdHandle(os::TStdStream::Error);
  os::Write(Err, Report, Length);
  os::Write(Err, "\r\n", 2);
  os::EndProcess(1);
}

void FailWithPendingError(std::uint32_t Site) {
  char Message[kMaxMessage];
  FormatErrorMessage(TakePendingError(), Message);
  FailRun("EInOutError", Message, Site);
}
