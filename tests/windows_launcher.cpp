// A Windows helper of the tests, built with the cross compiler: starts the
// program named on its command line with standard input on a Windows pipe,
// copies its own standard input into the pipe, closes the pipe's writing end
// and ends with the program's exit status. The program then meets a pipe
// whose writer has gone, which reads as ERROR_BROKEN_PIPE; Wine's own
// standard input, a Linux pipe, only ever reads as empty at its end.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: windows_pipe_feeder PROGRAM.EXE\n");
    return 120;
  }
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
  std::string CommandLine = std::string("\"") + Argv[1] + "\"";
  PROCESS_INFORMATION Process{};
  if (!CreateProcessA(Argv[1], CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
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
  return static_cast<int>(Status);
}
