// The fixed values that tell the failed test apart in the failure report:
// one for each place where the run tests the pending error code.
#pragma once

#include <cstdint>

// The driver.
inline constexpr std::uint32_t kSitePrompt = 0x00002B10;
inline constexpr std::uint32_t kSitePromptFlush = 0x00002B24;
inline constexpr std::uint32_t kSiteReadName = 0x00002B3C;
inline constexpr std::uint32_t kSiteEmptyName = 0x00002B58;
inline constexpr std::uint32_t kSiteNoSuchFile = 0x00002B74;
inline constexpr std::uint32_t kSiteOpenInput = 0x00002B90;
inline constexpr std::uint32_t kSiteCreateOutput = 0x00002BA8;
inline constexpr std::uint32_t kSitePassBegins = 0x00002BC4;
inline constexpr std::uint32_t kSitePassBeginsFlush = 0x00002BD8;
inline constexpr std::uint32_t kSiteEndOfText = 0x00002BF0;
inline constexpr std::uint32_t kSiteReadLine = 0x00002C0C;
inline constexpr std::uint32_t kSiteLineEnd = 0x00002C28;
inline constexpr std::uint32_t kSiteCloseInput = 0x00002C44;
inline constexpr std::uint32_t kSiteCloseOutput = 0x00002C5C;
inline constexpr std::uint32_t kSiteCloseStandardOutput = 0x00002C78;
inline constexpr std::uint32_t kSiteOutOfMemory = 0x00002C94;

// The line rearrangement: writing a word that is not a number, and writing
// a number.
inline constexpr std::uint32_t kSiteWriteWord = 0x00001A14;
inline constexpr std::uint32_t kSiteWriteNumber = 0x00001A9C;
