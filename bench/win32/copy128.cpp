// The floor of numtail.exe: copies a file to another in 128-byte ReadFile
// and WriteFile calls and does nothing else, so that under the same Wine the
// two differ by numtail's own work alone.
// Usage: copy128 FROM TO
#include <windows.h>

int main(int Argc, char** Argv) {
  if (Argc != 3) return 2;
  HANDLE In = CreateFileA(Argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (In == INVALID_HANDLE_VALUE) return 1;
  HANDLE Out = CreateFileA(Argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Out == INVALID_HANDLE_VALUE) return 1;
  char Buffer[128];
  DWORD Got = 0;
  while (ReadFile(In, Buffer, sizeof Buffer, &Got, nullptr) && Got > 0) {
    DWORD Put = 0;
    if (!WriteFile(Out, Buffer, Got, &Put, nullptr) || Put != Got) return 1;
  }
  return CloseHandle(Out) && CloseHandle(In) ? 0 : 1;
}
