// A Windows helper of the tests, built with the cross compiler:
//
//   windows_launcher [--hold FILE ACCESS SHARE] [--full-stdout FREE] PROGRAM.EXE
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
//
// With --full-stdout, the program's standard output is the writing end of a
// byte-mode named pipe in non-blocking mode, whose buffer has room for only
// FREE more bytes and which nobody reads during the run: a write that does
// not fit succeeds with fewer bytes than it was given (Wine takes none of
// them). After the run, the bytes the program got into the pipe are copied
// to the launcher's own standard output.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

DWORD Flags(const char* Letters, DWORD Read, DWORD Write) {
  DWORD F = 0;
  if (std::strchr(Letters, 'r') != nullptr) F |= Read;
  if (std::strchr(Letters, 'w') != nullptr) F |= Write;
  return F;
}

constexpr DWORD kFill = 4096;

struct TFullPipe {
  HANDLE ReadEnd = nullptr;   // the launcher's, blocking
  HANDLE WriteEnd = nullptr;  // the program's, inherited, non-blocking
};

// A pipe whose buffer of kFill + Free bytes already holds kFill.
bool MakeFullPipe(DWORD Free, TFullPipe& Pipe) {
  char Name[64];
  std::snprintf(Name, sizeof Name, "\\\\.\\pipe\\numtail-full-%lu", GetCurrentProcessId());
  Pipe.ReadEnd = CreateNamedPipeA(Name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE, 1,
                                  kFill + Free, kFill + Free, 0, nullptr);
  if (Pipe.ReadEnd == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "CreateNamedPipe failed: %lu\n", GetLastError());
    return false;
  }
  SECURITY_ATTRIBUTES Inherit{sizeof Inherit, nullptr, TRUE};
  Pipe.WriteEnd = CreateFileA(Name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                              &Inherit, OPEN_EXISTING, 0, nullptr);
  DWORD Mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (Pipe.WriteEnd == INVALID_HANDLE_VALUE ||
      !SetNamedPipeHandleState(Pipe.WriteEnd, &Mode, nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open the pipe's writing end: %lu\n", GetLastError());
    return false;
  }
  static char Fill[kFill];
  DWORD Put = 0;
  if (!WriteFile(Pipe.WriteEnd, Fill, kFill, &Put, nullptr) || Put != kFill) {
    std::fprintf(stderr, "cannot fill the pipe: %lu bytes of %lu\n", Put, kFill);
    return false;
  }
  return true;
}

// Copies what the pipe holds after its fill to standard output, once every
// writer has gone.
bool CopyAfterFill(TFullPipe& Pipe) {
  std::string Bytes;
  char Buffer[4096];
  DWORD Got = 0;
  while (ReadFile(Pipe.ReadEnd, Buffer, sizeof Buffer, &Got, nullptr) && Got > 0)
    Bytes.append(Buffer, Got);
  if (GetLastError() != ERROR_BROKEN_PIPE || Bytes.size() < kFill) {
    std::fprintf(stderr, "cannot read the pipe back: %lu\n", GetLastError());
    return false;
  }
  DWORD Put = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), Bytes.data() + kFill,
                   static_cast<DWORD>(Bytes.size() - kFill), &Put, nullptr) != 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  int Arg = 1;
  HANDLE Held = INVALID_HANDLE_VALUE;
  long FullStdoutFree = -1;
  for (;;) {
    if (Argc - Arg > 4 && std::strcmp(Argv[Arg], "--hold") == 0) {
      Held = CreateFileA(Argv[Arg + 1], Flags(Argv[Arg + 2], GENERIC_READ, GENERIC_WRITE),
                         Flags(Argv[Arg + 3], FILE_SHARE_READ, FILE_SHARE_WRITE), nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (Held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot hold %s: %lu\n", Argv[Arg + 1], GetLastError());
        return 124;
      }
      Arg += 4;
    } else if (Argc - Arg > 2 && std::strcmp(Argv[Arg], "--full-stdout") == 0) {
      FullStdoutFree = std::atol(Argv[Arg + 1]);
      Arg += 2;
    } else {
      break;
    }
  }
  if (Argc - Arg != 1) {
    std::fprintf(stderr,
                 "usage: windows_launcher [--hold FILE ACCESS SHARE] [--full-stdout FREE] "
                 "PROGRAM.EXE\n");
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
  TFullPipe Full;
  if (FullStdoutFree >= 0 && !MakeFullPipe(static_cast<DWORD>(FullStdoutFree), Full)) return 125;
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = ReadEnd;
  Startup.hStdOutput = FullStdoutFree >= 0 ? Full.WriteEnd : GetStdHandle(STD_OUTPUT_HANDLE);
  Startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string CommandLine = std::string("\"") + Program + "\"";
  PROCESS_INFORMATION Process{};
  if (!CreateProcessA(Program, CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &Startup, &Process)) {
    std::fprintf(stderr, "CreateProcess failed: %lu\n", GetLastError());
    return 122;
  }
  CloseHandle(ReadEnd);
  if (FullStdoutFree >= 0) CloseHandle(Full.WriteEnd);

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
  if (FullStdoutFree >= 0 && !CopyAfterFill(Full)) return 126;
  return static_cast<int>(Status);
}
