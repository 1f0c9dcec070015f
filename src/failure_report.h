// The failure report: the first failed file or console operation, or memory
// that has run out, ends the run with a report on standard error and status
// 1. The driver tests the pending failure code after every statement
// (CheckPendingError), at a site of failure_sites.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os.h"
#include "textfile.h"

// Writes out what standard output still buffers, then the report for the
// class and message at Site, and ends the process with status 1. The text
// files are neither written out nor closed.
[[noreturn]] void FailRun(const char* ClassName, const char* Message, std::uint32_t Site);
[[noreturn]] void FailWithPendingError(std::uint32_t Site);
inline void CheckPendingError(std::uint32_t Site) {
  if (PendingError != 0) FailWithPendingError(Site);
}

// The report is formed without allocating, since it also tells of memory
// that has run out.
constexpr std::size_t kMaxReport = 1024;
constexpr std::size_t kMaxMessage = 64;

// The messages of the codes the report names in words; every other code is
// "I/O error" and its number.
struct TErrorMessage {
  os::TError Code;
  const char* Text;
};
inline constexpr TErrorMessage kErrorMessages[] = {
    {2, "File not found"},
    {3, "Invalid filename"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {100, "Read beyond end of file"},
    {os::kShortWrite, "Disk full"},
    {106, "Invalid numeric input"},
};

// The message the report gives for an error code, without the full stop.
void ErrorMessage(os::TError Code, char (&Message)[kMaxMessage]);
// Forms the report as written to standard error, before its closing empty
// line, and returns its length.
std::size_t FormatReport(const char* ClassName, const char* ModuleName, std::uint32_t Site,
                         const char* Message, char (&Report)[kMaxReport]);
