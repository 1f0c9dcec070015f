// A Windows helper of the tests, built with the cross compiler:
//
//   windows_launcher [--hold FILE ACCESS SHARE] PROGRAM.EXE
//
// starts PROGRAM with standard input on a Windows pipe, copies its own
// standard input into the pipe, closes the pipe's writing end and ends with
// the program's exit status. The program then meets a pipe whose writer has
// gone, which reads as ERROR_BROKEN_PIPE; Wine's own standard input, a Linux
// pipe, only ever reads as empty at its end.
//
// With --hold, FILE is first opened and kept open for the whole run, with
// ACCESS (r, w or rw) and the sharing SHARE (r, w, rw or - for none), so the
// program meets a file that another process has open.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

DWORD Flags(const char* Letters, DWORD Read, DWORD Write) {
  DWORD F = 0;
  if (std::strchr(Letters, 'r') != nullptr) F |= Read;
  if (std::strchr(Letters, 'w') != nullptr) F |= Write;
  return F;
}

}  // namespace

int main(int Argc, char** Argv) {
  int Arg = 1;
  HANDLE Held = INVALID_HANDLE_VALUE;
  if (Argc == 6 && std::strcmp(Argv[1], "--hold") == 0) {
    Held = CreateFileA(Argv[2], Flags(Argv[3], GENERIC_READ, GENERIC_WRITE),
                       Flags(Argv[4], FILE_SHARE_READ, FILE_SHARE_WRITE), nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Held == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot hold %s: %lu\n", Argv[2], GetLastError());
      return 124;
    }
    Arg = 5;
  } else if (Argc != 2) {
    std::fprintf(stderr, "usage: windows_launcher [--hold FILE ACCESS SHARE] PROGRAM.EXE\n");
    return 120;
  }
  const char* Program = Argv[Arg];

  SECURITY_ATTRIBUTES Inherit{sizeof Inherit, nullptr, TRUE};
  HANDLE ReadEnd = nullptr;
  HANDLE WriteEnd = nullptr;
  if (!CreatePipe(&ReadEnd, &WriteEnd, &Inherit, 0) ||
      !SetHandleInformation(WriteEnd, HANDLE_FLAG_INHERIT, 0)) {
    std::fprintf(stderr, "CreatePipe failed: %lu\n", GetLastError());
    return 121;
  }
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = ReadEnd;
  Startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  Startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string CommandLine = std::string("\"") + Program + "\"";
  PROCESS_INFORMATION Process{};
  if (!CreateProcessA(Program, CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &Startup, &Process)) {
    std::fprintf(stderr, "CreateProcess failed: %lu\n", GetLastError());
    return 122;
  }
  CloseHandle(ReadEnd);

  char Buffer[4096];
  DWORD Got = 0;
  HANDLE In = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(In, Buffer, sizeof Buffer, &Got, nullptr) && Got > 0) {
    DWORD Put = 0;
    if (!WriteFile(WriteEnd, Buffer, Got, &Put, nullptr)) break;
  }
  CloseHandle(WriteEnd);

  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Status = 123;
  GetExitCodeProcess(Process.hProcess, &Status);
  if (Held != INVALID_HANDLE_VALUE) CloseHandle(Held);
  return static_cast<int>(Status);
}
