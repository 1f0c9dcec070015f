// The failure report and the state it reports: the code of the first file
// or console operation that failed, which stays pending until it is taken,
// and standard output's bytes not yet written. The code is tested after
// every statement that can fail (FailOnPendingError), at a site of
// failure_sites.h: by the driver, and by the line rearrangement after a
// write that went to the system. A failure, or memory that has run out,
// ends the run with a report on standard error and status 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os.h"

// Keeps Code as the pending failure code when it is one; true then. The
// text files record the result of every system call they make here.
bool RecordFailure(os::TError Code);
// The pending failure code: the code of the first operation that failed
// since the code was last taken, 0 when none has. While one is pending the
// text file operations do nothing, so the first failure is the one reported.
os::TError PendingError();
// Gives the pending failure code and forgets it: the operations after it
// run again.
os::TError TakePendingError();

// Names standard output for the report: Handle, its buffer and the count of
// the bytes it holds there. A failure writes those bytes out before the
// report, so that what the run said comes first. Named once, when standard
// output is opened; the buffer and the count stay where they are for the
// run.
void SetStandardOutputForReport(os::THandle Handle, const char* Buffer, const std::size_t* Held);

// Writes out what standard output still holds, then the report for the
// class and message at Site, and ends the process with status 1. The text
// files are neither written out nor closed.
[[noreturn]] void FailRun(const char* ClassName, const char* Message, std::uint32_t Site);
// Ends the run so, at Site, for the pending failure code, which it takes.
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
