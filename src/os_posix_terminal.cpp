#include "os_posix_terminal.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace os {
namespace {

bool Converting = false;
char ByteMap[256][kMaxConvertedByte];
unsigned char ByteMapLength[256];

// A byte the terminal's character set has no sign for is shown as '?'.
void MapEachByte(iconv_t Cd) {
  for (int B = 0; B < 256; ++B) {
    char In = static_cast<char>(B);
    char* InP = &In;
    size_t InLeft = 1;
    char* OutP = ByteMap[B];
    size_t OutLeft = sizeof ByteMap[B];
    iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == static_cast<size_t>(-1) || InLeft != 0) {
      ByteMap[B][0] = '?';
      ByteMapLength[B] = 1;
    } else {
      ByteMapLength[B] = static_cast<unsigned char>(sizeof ByteMap[B] - OutLeft);
    }
  }
}

}  // namespace

void PrepareTerminalOutput() {
  if (!isatty(STDOUT_FILENO)) return;
  std::setlocale(LC_CTYPE, "");
  const char* Codeset = nl_langinfo(CODESET);
  if (Codeset == nullptr || std::strcmp(Codeset, "CP1251") == 0) return;
  char Target[64];
  std::snprintf(Target, sizeof Target, "%s//TRANSLIT", Codeset);
  iconv_t Cd = iconv_open(Target, "CP1251");
  if (Cd == reinterpret_cast<iconv_t>(-1)) return;
  MapEachByte(Cd);
  iconv_close(Cd);
  Converting = true;
}

bool ConvertsForTerminal(int Fd) { return Converting && Fd == STDOUT_FILENO; }

std::size_t ConvertForTerminal(const unsigned char*& Next, const unsigned char* End, char* Out,
                               std::size_t OutSize) {
  std::size_t Used = 0;
  for (; Next < End && Used + kMaxConvertedByte <= OutSize; ++Next) {
    std::memcpy(Out + Used, ByteMap[*Next], ByteMapLength[*Next]);
    Used += ByteMapLength[*Next];
  }
  return Used;
}

}  // namespace os
