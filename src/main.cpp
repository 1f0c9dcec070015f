// numtail: asks for the name of a text file and writes "output.txt", in
// which every line of the file has its numbers moved to the end.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "UQueue.h"
#include "failure_report.h"
#include "failure_sites.h"
#include "os.h"
#include "padded_bytes.h"
#include "rearrange.h"
#include "textfile.h"

namespace {

// The dialogue, in code page 1251.
// "Введите имя текстового файла: "
constexpr char kPrompt[] =
    "\xC2\xE2\xE5\xE4\xE8\xF2\xE5\x20\xE8\xEC\xFF\x20\xF2\xE5\xEA\xF1\xF2\xEE\xE2\xEE\xE3\xEE"
    "\x20\xF4\xE0\xE9\xEB\xE0\x3A\x20";
// "Имя файла пусто"
constexpr char kEmptyName[] = "\xC8\xEC\xFF\x20\xF4\xE0\xE9\xEB\xE0\x20\xEF\xF3\xF1\xF2\xEE";
// "Такого файла не существует!"
constexpr char kNoSuchFile[] =
    "\xD2\xE0\xEA\xEE\xE3\xEE\x20\xF4\xE0\xE9\xEB\xE0\x20\xED\xE5\x20\xF1\xF3\xF9\xE5\xF1\xF2"
    "\xE2\xF3\xE5\xF2\x21";
// "Текстовый файл открыт, обработка... "
constexpr char kPassBegins[] =
    "\xD2\xE5\xEA\xF1\xF2\xEE\xE2\xFB\xE9\x20\xF4\xE0\xE9\xEB\x20\xEE\xF2\xEA\xF0\xFB\xF2\x2C"
    "\x20\xEE\xE1\xF0\xE0\xE1\xEE\xF2\xEA\xE0\x2E\x2E\x2E\x20";

constexpr char kOutputName[] = "output.txt";

// The run's state. It lives as long as the process: every end of the run,
// a failure's too, ends the process where it stands (os::EndProcess), with
// nothing destroyed.
TTextFile StdIn;
TTextFile StdOut;
TTextFile InputFile;
TTextFile OutputFile;
std::string FileName;
TPaddedBuffer Line;
TQueue Queue;

void OutOfMemory() { FailRun("EOutOfMemory", "Out of memory", kSiteOutOfMemory); }

void WriteMessage(const char* Text, bool EndLine, std::uint32_t Site) {
  Write(StdOut, Text, std::strlen(Text));
  if (EndLine) WriteLineEnd(StdOut);
  FlushIfCharDevice(StdOut);
  FailOnPendingError(Site);
}

// The tests after the opens: a failure of the input is reported at the
// input's site, one of "output.txt" at its own, whichever of the two files
// is opened first.
void FailOnInputFile() { FailOnPendingError(kSiteOpenInput); }
void FailOnOutputFile() { FailOnPendingError(kSiteCreateOutput); }

// True when Name fits a text file's name field and holds no NUL byte, which
// would cut it short; any other name names no file.
bool CanNameFile(const std::string& Name) {
  return Name.size() <= kMaxFileName && Name.find('\0') == std::string::npos;
}

// Every end of the run but a failure: standard output is closed, which
// writes out what it still buffers, and the process ends with status 0.
[[noreturn]] void CloseStandardOutputAndExit() {
  CloseFile(StdOut);
  FailOnPendingError(kSiteCloseStandardOutput);
  os::EndProcess(0);
}

}  // namespace

int main() {
  std::set_new_handler(OutOfMemory);
  os::PrepareProcess();
  OpenStandard(StdIn, os::TStdStream::Input);
  OpenStandard(StdOut, os::TStdStream::Output);
  SetStandardOutputForReport(StdOut.Handle, StdOut.Buffer, &StdOut.Pos);

  WriteMessage(kPrompt, false, kSitePrompt);
  Flush(StdOut);
  FailOnPendingError(kSitePromptFlush);
  ReadLine(StdIn, Line);
  FailOnPendingError(kSiteReadName);
  FileName.assign(TextOf(BytesOf(Line)));

  if (FileName.empty()) {
    WriteMessage(kEmptyName, true, kSiteEmptyName);
    CloseStandardOutputAndExit();
  }
  if (!CanNameFile(FileName) || !os::IsExistingFile(FileName.c_str())) {
    WriteMessage(kNoSuchFile, true, kSiteNoSuchFile);
    CloseStandardOutputAndExit();
  }

  InitTextFile(InputFile, FileName.c_str());
  InitTextFile(OutputFile, kOutputName);
  // Opening a FIFO wakes its writer, and a run that then stops at
  // "output.txt" would throw the writer's bytes away: with such an input,
  // "output.txt" is judged first, opened ahead when it exists, and created
  // or truncated only once the input is open.
  const bool OpenIsSignal = CheckBeforeReading(InputFile);
  FailOnInputFile();
  if (OpenIsSignal) {
    OpenExistingForWriting(OutputFile);
    FailOnOutputFile();
  }
  OpenForReading(InputFile, StdIn);
  FailOnInputFile();
  CreateForWriting(OutputFile);
  FailOnOutputFile();
  WriteMessage(kPassBegins, false, kSitePassBegins);
  Flush(StdOut);
  FailOnPendingError(kSitePassBeginsFlush);

  for (;;) {
    bool AtEnd = AtEndOfText(InputFile);
    FailOnPendingError(kSiteEndOfText);
    if (AtEnd) break;
    InitQueue(Queue);
    ReadLine(InputFile, Line);
    FailOnPendingError(kSiteReadLine);
    RearrangeLine(Line, Queue, OutputFile);
    WriteLineEnd(OutputFile);
    FailOnPendingError(kSiteLineEnd);
  }

  CloseFile(InputFile);
  FailOnPendingError(kSiteCloseInput);
  CloseFile(OutputFile);
  FailOnPendingError(kSiteCloseOutput);
  CloseStandardOutputAndExit();
}
