// Runs the built program as a separate process, the way a user would, in a
// directory of its own. The command that starts it comes from the
// environment variable NUMTAIL_CMD (words separated by spaces, for instance
// "/usr/lib/wine/wine64 /path/numtail.exe"), so one suite runs every build.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct TRunOptions {
  std::string Stdin;               // bytes fed to standard input
  bool CloseStdin = false;         // start with no standard input at all
  std::string StdoutPath;          // when set, standard output goes to this file
  bool CloseStdoutReader = false;  // standard output is a pipe nobody reads
  uid_t RunAsUser = 0;             // when non-zero, the child drops to this user
  gid_t RunAsGroup = 0;
  long AddressSpaceLimit = 0;         // when non-zero, RLIMIT_AS of the child, bytes
  std::vector<std::string> ExtraEnv;  // "NAME=value" pairs set in the child's environment
  int TimeoutSeconds = 60;
};

struct TRunResult {
  std::string Stdout;
  std::string Stderr;
  int ExitStatus = -1;  // -1 when the process did not exit normally
  int Signal = 0;       // the signal that ended it, if any
  bool TimedOut = false;
};

// The command that starts the program under test.
std::vector<std::string> NumtailCommand();

// True when the program under test is the Windows build (NUMTAIL_PLATFORM is
// "windows"); cases that need POSIX by nature skip themselves there.
bool IsWindowsBuild();

// Runs the program with Dir as its current directory.
TRunResult RunNumtail(const std::string& Dir, const TRunOptions& Options = {});

// A fresh temporary directory, removed with everything in it at the end.
struct TTempDir {
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
  void Put(const std::string& Name, const std::string& Bytes) const;
  std::string Get(const std::string& Name) const;
  bool Exists(const std::string& Name) const;
  std::string Dir;
};

// Reads and writes whole files.
std::string ReadFileBytes(const std::string& Path);
void WriteFileBytes(const std::string& Path, const std::string& Bytes);

// The dialogue's texts, in code page 1251, as the program writes them.
extern const std::string kPrompt;      // "Введите имя текстового файла: "
extern const std::string kEmptyName;   // "Имя файла пусто"
extern const std::string kNoSuchFile;  // "Такого файла не существует!"
extern const std::string kPassBegins;  // "Текстовый файл открыт, обработка... "

// The first line of a failure report up to the site value, and the site
// value and message parsed out of a whole report.
struct TReport {
  bool WellFormed = false;
  std::string ClassName;
  std::string Module;
  std::string Site;  // eight hexadecimal digits
  std::string Message;
};
TReport ParseReport(const std::string& Stderr);
