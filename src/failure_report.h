// The failure report: the first failed file or console operation, or memory
// that has run out, ends the run with a report on standard error and status
// 1. The pending failure code of the text files is tested after every
// statement that can fail (FailOnPendingError), at a site of
// failure_sites.h: by the driver, and by the line rearrangement after a
// write that went to the system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os.h"
#include "textfile.h"

// Writes out what standard output still buffers, then the report for the
// class and message at Site, and ends the process with status 1. The text
// files are neither written out nor closed.
[[noreturn]] void FailRun(const char* ClassName, const char* Message, std::uint32_t Site);
// Ends the run so, at Site, for the pending failure code of the text files,
// which it takes.
[[noreturn]] void FailWithPendingError(std::uint32_t Site);
// Ends the run so when an operation has failed. Said inline, since it
// follows nearly every statement and nearly always finds nothing pending.
inline void FailOnPendingError(std::uint32_t Site) {
  if (PendingError() != 0) FailWithPendingError(Site);
}

// The report is formed without allocating, since it also tells of memory
// that has run out.
constexpr std::size_t kMaxReport = 1024;
constexpr std::size_t kMaxMessage = 64;

// Formats the message the report gives for an error code, without the full
// stop.
void FormatErrorMessage(os::TError Code, char (&Message)[kMaxMessage]);
// Forms the report as written to standard error, before its closing empty
// line, and returns its length.
std::size_t FormatReport(const char* ClassName, const char* ModuleName, std::uint32_t Site,
                         const char* Message, char (&Report)[kMaxReport]);
