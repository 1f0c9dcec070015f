// A Windows helper of the tests, built with the cross compiler:
//
//   windows_console_launcher INPUT-CP OUTPUT-CP PROGRAM.EXE
//
// sets the input and output code pages of its console (the one it was
// started in, or a new one when it has none) to INPUT-CP and OUTPUT-CP, runs
// PROGRAM in that console, and once it has ended writes the line
//
//   console code pages: IN OUT
//
// to standard output, with the code pages the console has then, and ends
// with the program's exit status. So a test sees whether the program left
// the console as it found it. Under Wine a console is there when the
// launcher runs on a terminal.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int Argc, char** Argv) {
  if (Argc != 4) {
    std::fprintf(stderr, "usage: windows_console_launcher INPUT-CP OUTPUT-CP PROGRAM.EXE\n");
    return 120;
  }
  const UINT InputCodePage = static_cast<UINT>(std::atoi(Argv[1]));
  const UINT OutputCodePage = static_cast<UINT>(std::atoi(Argv[2]));
  const char* Program = Argv[3];

  if (GetConsoleCP() == 0 && !AllocConsole()) {
    std::fprintf(stderr, "no console: %lu\n", GetLastError());
    return 121;
  }
  if (!SetConsoleCP(InputCodePage) || !SetConsoleOutputCP(OutputCodePage) ||
      GetConsoleCP() != InputCodePage || GetConsoleOutputCP() != OutputCodePage) {
    std::fprintf(stderr, "the console refuses code pages %u and %u: %lu\n", InputCodePage,
                 OutputCodePage, GetLastError());
    return 122;
  }

  // The program inherits the console and the standard handles on it.
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  std::string CommandLine = std::string("\"") + Program + "\"";
  PROCESS_INFORMATION Process{};
  if (!CreateProcessA(Program, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &Startup, &Process)) {
    std::fprintf(stderr, "CreateProcess failed: %lu\n", GetLastError());
    return 123;
  }
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Status = 124;
  GetExitCodeProcess(Process.hProcess, &Status);

  char Line[64];
  int Length = std::snprintf(Line, sizeof Line, "console code pages: %u %u\r\n", GetConsoleCP(),
                             GetConsoleOutputCP());
  DWORD Put = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), Line, static_cast<DWORD>(Length), &Put, nullptr);
  return static_cast<int>(Status);
}
