// The operating-system layer on Windows: thin wrappers of the Win32 calls.
// Error codes are the system's own, straight from GetLastError, so the
// failure report needs no table here.
//
// File names come in code page 1251, the dialogue's: the console hands the
// typed name over in its input code page, which the program sets to 1251.
// The system's ANSI code page need not be 1251 (1252 on an English Windows,
// 65001 with the UTF-8 option), so names go to the system in UTF-16, by the
// wide calls, never through the ANSI ones.
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "os.h"

namespace os {
namespace {

HANDLE ToHandle(THandle Handle) { return reinterpret_cast<HANDLE>(Handle); }

constexpr UINT kNameCodePage = 1251;

// A name in UTF-16. Every byte of code page 1251 is one UTF-16 unit, so the
// conversion keeps the name's length; a name that does not fit is one that
// no file has.
struct TWideName {
  wchar_t Text[MAX_PATH * 4];
  bool Valid;
};

void ToWideName(const char* Name, TWideName& Wide) {
  int N = ::MultiByteToWideChar(kNameCodePage, 0, Name, -1, Wide.Text,
                                static_cast<int>(sizeof Wide.Text / sizeof Wide.Text[0]));
  Wide.Valid = N > 0;
  if (!Wide.Valid) Wide.Text[0] = L'\0';
}

// A failed call leaves its reason in GetLastError. Should a call fail and
// leave none, the failure must still not pass for success.
TError LastError() {
  DWORD Code = ::GetLastError();
  return Code != 0 ? Code : ERROR_GEN_FAILURE;
}

TError Open(const TWideName& Wide, DWORD Access, DWORD Creation, THandle& Handle) {
  if (!Wide.Valid) return ERROR_FILENAME_EXCED_RANGE;
  // Only reading is shared: while the input is open nobody may write it,
  // so creating "output.txt" over the input itself fails before it truncates.
  HANDLE H = ::CreateFileW(Wide.Text, Access, FILE_SHARE_READ, nullptr, Creation,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (H == INVALID_HANDLE_VALUE) return LastError();
  Handle = reinterpret_cast<THandle>(H);
  return 0;
}

// The part of Size that one ReadFile or WriteFile call takes: a DWORD counts
// its bytes.
DWORD CallSize(std::size_t Size) { return Size < MAXDWORD ? static_cast<DWORD>(Size) : MAXDWORD; }

// The console's code pages as the program found them; 0 when there is no
// console, which then has nothing to restore.
UINT FoundInputCodePage = 0;
UINT FoundOutputCodePage = 0;

}  // namespace

void PrepareProcess() {
  // The console window belongs to the user, who may run other programs in
  // it afterwards: its code pages are put back at the end (EndProcess).
  FoundInputCodePage = ::GetConsoleCP();
  FoundOutputCodePage = ::GetConsoleOutputCP();
  // Without a console, or with a code page the console refuses, the run goes
  // on with the bytes unchanged.
  ::SetConsoleCP(kNameCodePage);
  ::SetConsoleOutputCP(kNameCodePage);
}

THandle GetStdHandle(TStdStream Stream) {
  DWORD Id = STD_INPUT_HANDLE;
  switch (Stream) {
    case TStdStream::Input:
      Id = STD_INPUT_HANDLE;
      break;
    case TStdStream::Output:
      Id = STD_OUTPUT_HANDLE;
      break;
    case TStdStream::Error:
      Id = STD_ERROR_HANDLE;
      break;
  }
  // A process without the stream gets a null handle, which every read or
  // write refuses with the invalid-handle code.
  return reinterpret_cast<THandle>(::GetStdHandle(Id));
}

bool IsCharDevice(THandle Handle) { return ::GetFileType(ToHandle(Handle)) == FILE_TYPE_CHAR; }

bool IsExistingFile(const char* Name) {
  TWideName Wide;
  ToWideName(Name, Wide);
  if (!Wide.Valid) return false;
  // The name may hold wildcards: the first entry that matches is judged.
  WIN32_FIND_DATAW Found;
  HANDLE Search = ::FindFirstFileW(Wide.Text, &Found);
  if (Search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(Search);
  return (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A file opened by its name has a position of its own here, and no name
// leads to the pipe standard input may be: a named file is read from its
// start, never through standard input.
TError OpenForReading(const char* Name, THandle& Handle, bool& ThroughStandardInput) {
  ThroughStandardInput = false;
  TWideName Wide;
  ToWideName(Name, Wide);
  return Open(Wide, GENERIC_READ, OPEN_EXISTING, Handle);
}

TError CheckBeforeReading(const char*, bool& OpenIsSignal) {
  OpenIsSignal = false;
  return 0;
}

// Never called, as no input's open is a signal here.
TError OpenExistingForWriting(const char*, THandle& Handle) {
  Handle = kNoHandle;
  return 0;
}

// The read-only attribute is tested here, not left to CreateFileW: Wine run
// by root writes a read-only file, and a read-only file must be refused to
// everyone. The test comes first, so a read-only file that is also open as
// the input is refused as read-only, not as shared.
TError CreateForWriting(const char* Name, THandle& Handle) {
  TWideName Wide;
  ToWideName(Name, Wide);
  if (Wide.Valid) {
    DWORD Attributes = ::GetFileAttributesW(Wide.Text);
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY) != 0)
      return ERROR_ACCESS_DENIED;
  }
  return Open(Wide, GENERIC_WRITE, CREATE_ALWAYS, Handle);
}

TError Read(THandle Handle, void* Buffer, std::size_t Size, std::size_t& Got) {
  Got = 0;
  DWORD N = 0;
  if (!::ReadFile(ToHandle(Handle), Buffer, CallSize(Size), &N, nullptr)) {
    // The writer of a pipe has gone: that is the end of the data.
    TError Code = LastError();
    return Code == ERROR_BROKEN_PIPE ? 0 : Code;
  }
  Got = N;
  return 0;
}

// One call, with a zero size too, as the caller asked: a write of nothing
// to a handle that is not usable fails as any other write to it.
TError Write(THandle Handle, const void* Buffer, std::size_t Size) {
  const char* Next = static_cast<const char*>(Buffer);
  do {
    const DWORD Asked = CallSize(Size);
    DWORD N = 0;
    if (!::WriteFile(ToHandle(Handle), Next, Asked, &N, nullptr)) return LastError();
    // A synchronous write takes every byte or fails. One that took fewer
    // and named no reason has lost the rest; it is not retried, since the
    // same call would only lose them again (or spin on a write that takes
    // nothing).
    if (N != Asked) return kShortWrite;
    Next += N;
    Size -= N;
  } while (Size > 0);
  return 0;
}

TError Close(THandle Handle) { return ::CloseHandle(ToHandle(Handle)) ? 0 : LastError(); }

void GetModuleName(char* Name, std::size_t Size) {
  if (Size == 0) return;
  char Path[MAX_PATH * 4];
  DWORD N = ::GetModuleFileNameA(nullptr, Path, sizeof Path);
  if (N >= sizeof Path) N = sizeof Path - 1;
  Path[N] = '\0';
  const char* Base = std::strrchr(Path, '\\');
  Base = Base != nullptr ? Base + 1 : Path;
  std::size_t Length = std::strlen(Base);
  if (Length >= Size) Length = Size - 1;
  std::memcpy(Name, Base, Length);
  Name[Length] = '\0';
}

// Standard error is read in the OEM code page, the module name is in the
// ANSI one (GetModuleFileNameA gives it so).
void ToOemCharset(char* Text) { ::CharToOemA(Text, Text); }

// Every end of the run comes here, the failure report's too, after the
// report has been written.
void EndProcess(int Status) {
  if (FoundInputCodePage != 0) ::SetConsoleCP(FoundInputCodePage);
  if (FoundOutputCodePage != 0) ::SetConsoleOutputCP(FoundOutputCodePage);
  ::ExitProcess(static_cast<UINT>(Status));
}

}  // namespace os
