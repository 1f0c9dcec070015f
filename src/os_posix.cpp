// The operating-system layer on POSIX: thin services over the system calls,
// and standard output on a terminal converted to its character set. Error
// codes come from the errno table (os_posix_errors.h); the two opens are
// those of the sharing rule (os_posix_sharing.cpp).
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "os.h"
#include "os_posix.h"
#include "os_posix_calls.h"
#include "os_posix_errors.h"

namespace os {

// A standard stream may come non-blocking from the parent, which shares its
// flags with this process: instead of changing them, a read or write that
// would block waits here until the stream is ready.
TError WaitUntilReady(int Fd, short Event) {
  pollfd P{Fd, Event, 0};
  while (sys::Poll(&P) < 0)
    if (errno != EINTR) return WindowsErrorCode(errno);
  return 0;
}

namespace {

// Standard output on a terminal: the messages are code page 1251 bytes, and
// a terminal shows its own character set (UTF-8, KOI8-R, ...), so what goes
// to it is converted. Files, pipes and other character devices (/dev/null)
// get the bytes as they are.

// A byte of code page 1251 becomes at most this many bytes.
constexpr std::size_t kMaxConvertedByte = 4;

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

// Decides, once for the run, whether standard output is a terminal that
// needs the conversion, and if so builds the byte map for it.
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

// True when what is written to Fd is converted: Fd is standard output and
// PrepareTerminalOutput found it a terminal of another character set.
bool ConvertsForTerminal(int Fd) { return Converting && Fd == STDOUT_FILENO; }

// Converts bytes from Next on into Out, as many as fit, and moves Next past
// them; gives the number of bytes in Out.
std::size_t ConvertForTerminal(const unsigned char*& Next, const unsigned char* End, char* Out,
                               std::size_t OutSize) {
  std::size_t Used = 0;
  for (; Next < End && Used + kMaxConvertedByte <= OutSize; ++Next) {
    std::memcpy(Out + Used, ByteMap[*Next], ByteMapLength[*Next]);
    Used += ByteMapLength[*Next];
  }
  return Used;
}

// After a read or write that failed with errno: true when it is to be made
// again, because it was interrupted, or because it would have blocked and
// the stream is ready now. False, with the code of the failure, otherwise.
bool ReadyToRetry(int Fd, short Event, TError& Code) {
  if (errno == EINTR) return true;
  Code = WouldBlock(errno) ? WaitUntilReady(Fd, Event) : WindowsErrorCode(errno);
  return Code == 0;
}

// A write that takes no byte and names no reason gives kShortWrite, as on
// Windows: asking again would only spin.
TError WriteAll(int Fd, const char* P, size_t Size) {
  while (Size > 0) {
    ssize_t N = sys::Write(Fd, P, Size);
    if (N < 0) {
      TError Code = 0;
      if (ReadyToRetry(Fd, POLLOUT, Code)) continue;
      return Code;
    }
    if (N == 0) return kShortWrite;
    P += N;
    Size -= static_cast<size_t>(N);
  }
  return 0;
}

}  // namespace

void PrepareProcess() {
  // A write to a closed pipe is a failed write that gets its report, not a
  // reason for the process to die.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor is a write past the file-size limit (ulimit -f): it fails with
  // EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
  PrepareTerminalOutput();
}

THandle GetStdHandle(TStdStream Stream) {
  switch (Stream) {
    case TStdStream::Input:
      return STDIN_FILENO;
    case TStdStream::Output:
      return STDOUT_FILENO;
    case TStdStream::Error:
      return STDERR_FILENO;
  }
  return kNoHandle;
}

bool IsCharDevice(THandle Handle) {
  struct stat St;
  return fstat(static_cast<int>(Handle), &St) == 0 && S_ISCHR(St.st_mode);
}

bool IsExistingFile(const char* Name) {
  struct stat St;
  return stat(Name, &St) == 0 && !S_ISDIR(St.st_mode);
}

TError Read(THandle Handle, void* Buffer, std::uint32_t Size, std::uint32_t& Got) {
  const int Fd = static_cast<int>(Handle);
  Got = 0;
  for (;;) {
    ssize_t N = sys::Read(Fd, Buffer, Size);
    if (N >= 0) {
      Got = static_cast<std::uint32_t>(N);
      return 0;
    }
    // A broken pipe is the end of the data, not a failure.
    if (errno == EPIPE) return 0;
    TError Code = 0;
    if (!ReadyToRetry(Fd, POLLIN, Code)) return Code;
  }
}

TError Write(THandle Handle, const void* Buffer, std::uint32_t Size) {
  const int Fd = static_cast<int>(Handle);
  if (!ConvertsForTerminal(Fd)) return WriteAll(Fd, static_cast<const char*>(Buffer), Size);
  const unsigned char* Next = static_cast<const unsigned char*>(Buffer);
  const unsigned char* End = Next + Size;
  char Converted[512];
  while (Next < End) {
    std::size_t N = ConvertForTerminal(Next, End, Converted, sizeof Converted);
    if (TError Code = WriteAll(Fd, Converted, N)) return Code;
  }
  return 0;
}

TError Close(THandle Handle) {
  const int Fd = static_cast<int>(Handle);
  LetGo(Fd);
  return sys::Close(Fd) == 0 ? 0 : WindowsErrorCode(errno);
}

void GetModuleName(char* Name, std::size_t Size) {
  if (Size == 0) return;
  char Path[4096];
  ssize_t N = readlink("/proc/self/exe", Path, sizeof Path - 1);
  if (N < 0) N = 0;
  Path[N] = '\0';
  const char* Base = std::strrchr(Path, '/');
  Base = Base != nullptr ? Base + 1 : Path;
  std::snprintf(Name, Size, "%s", Base);
}

// The report is plain ASCII but for the module name, which is already in the
// file system's character set: nothing to convert.
void ToOemCharset(char*) {}

void EndProcess(int Status) { _exit(Status); }

}  // namespace os
