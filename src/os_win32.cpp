// The operating-system layer on Windows: thin wrappers of the Win32 calls.
// Error codes are the system's own, straight from GetLastError, so the
// failure report needs no table here.
#include <windows.h>

#include <cstring>

#include "os.h"

namespace os {
namespace {

// The code the runtime gives a write that the system accepted only in part
// without naming a failure: the message table reports it as "Disk full".
constexpr TError kShortWrite = 101;

HANDLE ToHandle(THandle Handle) { return reinterpret_cast<HANDLE>(Handle); }

// A failed call leaves its reason in GetLastError. Should a call fail and
// leave none, the failure must still not pass for success.
TError LastError() {
  DWORD Code = ::GetLastError();
  return Code != 0 ? Code : ERROR_GEN_FAILURE;
}

TError Open(const char* Name, DWORD Access, DWORD Creation, THandle& Handle) {
  // Only reading is shared: while the input is open nobody may write it,
  // so creating "output.txt" over the input itself fails before it truncates.
  HANDLE H = ::CreateFileA(Name, Access, FILE_SHARE_READ, nullptr, Creation, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (H == INVALID_HANDLE_VALUE) return LastError();
  Handle = reinterpret_cast<THandle>(H);
  return 0;
}

}  // namespace

void InitConsole() {
  // Without a console, or with a code page the console refuses, the run goes
  // on with the bytes unchanged.
  ::SetConsoleCP(1251);
  ::SetConsoleOutputCP(1251);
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
  // The name may hold wildcards: the first entry that matches is judged.
  WIN32_FIND_DATAA Found;
  HANDLE Search = ::FindFirstFileA(Name, &Found);
  if (Search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(Search);
  return (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

TError OpenForReading(const char* Name, THandle& Handle) {
  return Open(Name, GENERIC_READ, OPEN_EXISTING, Handle);
}

// A file opened by its name has a position of its own here, and no name
// leads to the pipe standard input may be: a named file is read from its
// start.
bool IsStandardInput(THandle) { return false; }

TError CreateForWriting(const char* Name, THandle& Handle) {
  return Open(Name, GENERIC_WRITE, CREATE_ALWAYS, Handle);
}

TError Read(THandle Handle, void* Buffer, std::uint32_t Size, std::uint32_t& Got) {
  Got = 0;
  DWORD N = 0;
  if (!::ReadFile(ToHandle(Handle), Buffer, Size, &N, nullptr)) {
    // The writer of a pipe has gone: that is the end of the data.
    TError Code = LastError();
    return Code == ERROR_BROKEN_PIPE ? 0 : Code;
  }
  Got = N;
  return 0;
}

TError Write(THandle Handle, const void* Buffer, std::uint32_t Size) {
  DWORD N = 0;
  if (!::WriteFile(ToHandle(Handle), Buffer, Size, &N, nullptr)) return LastError();
  // A synchronous write takes every byte or fails. One that took fewer and
  // named no reason has lost the rest; it is not retried, since the same
  // call would only lose them again (or spin on a write that takes nothing).
  return N == Size ? 0 : kShortWrite;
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
// ANSI one.
void ToOemCharset(char* Text) { ::CharToOemA(Text, Text); }

void ExitProcess(int Status) { ::ExitProcess(static_cast<UINT>(Status)); }

}  // namespace os
