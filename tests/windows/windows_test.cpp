// Cases only the Windows build has: names as Windows reads them (wildcards,
// backslashes, case, the ANSI code page), the sharing rules of the real
// file system, and an existence test that knows no dates. Run under Wine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

const std::string kKept = "1 kept\r\n";

void ExpectIoError(const TRunResult& R, std::uint32_t Site, const std::string& Message) {
  ExpectFailureReport(R, Site, Message);
  EXPECT_EQ(R.Stdout, kPrompt);
}

class WindowsBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsWindowsBuild()) {
      GTEST_SKIP() << "only the Windows build reads names this way";
    }
  }
};

struct TNameCase {
  const char* What;
  std::string Typed;
};

// The same file reached by names that only Windows takes for it.
TEST_F(WindowsBuild, WindowsNamesReachTheFile) {
  TTempDir D;
  const TNameCase Cases[] = {
      {"a backslash between directories", "sub\\in.txt"},
      {"forward and back slashes mixed", ".\\sub/in.txt"},
      {"another case", "SUB\\IN.TXT"},
      {"a path through \"..\"", "sub\\..\\sub\\in.txt"},
      // The program passes the blank on; Windows drops trailing blanks and
      // dots from a name.
      {"a trailing blank", "sub\\in.txt "},
      {"a trailing dot", "sub\\in.txt."},
      // Wine's drive Z: is the root of the Linux file system.
      {"an absolute path with a drive", "Z:" + D.Dir + "/sub/in.txt"},
  };
  ASSERT_EQ(mkdir(D.Path("sub").c_str(), 0755), 0);
  D.Put("sub/in.txt", "4 four 2 two\n");
  for (const TNameCase& C : Cases) {
    SCOPED_TRACE(C.What);
    std::remove(D.Path("output.txt").c_str());
    TRunResult R = RunNumtail(D.Dir, {.Stdin = C.Typed + "\r\n"});
    EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
    EXPECT_EQ(R.Stdout, kPrompt + kPassBegins);
    EXPECT_EQ(D.Get("output.txt"), "four two 4 2 \r\n");
  }
}

// The existence test matches wildcards, but opening a name that holds one is
// refused with the invalid-name code.
TEST_F(WindowsBuild, AWildcardThatMatchesAFilePassesTheTestAndFailsToOpen) {
  for (const char* Typed : {"dat*.txt", "d?ta.txt", "*a.txt"}) {
    SCOPED_TRACE(Typed);
    TTempDir D;
    D.Put("data.txt", "1 a\n");
    D.Put("output.txt", kKept);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = std::string(Typed) + "\n"});
    ExpectIoError(R, kSiteOpenInput, "I/O error 123");
    EXPECT_EQ(D.Get("output.txt"), kKept);
    EXPECT_EQ(D.Get("data.txt"), "1 a\n");
  }
}

TEST_F(WindowsBuild, AWildcardThatMatchesNoFileIsRefused) {
  const TNameCase Cases[] = {
      {"no entry matches", "*.none"},
      {"only a directory matches", "sub*"},
      {"a wildcard in a directory part", "s*\\in.txt"},
  };
  for (const TNameCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    ASSERT_EQ(mkdir(D.Path("subdir").c_str(), 0755), 0);
    D.Put("subdir/in.txt", "1 a\n");
    D.Put("output.txt", kKept);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = C.Typed + "\n"});
    EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
    EXPECT_EQ(R.Stdout, kPrompt + kNoSuchFile + kCrLf);
    EXPECT_EQ(D.Get("output.txt"), kKept);
  }
}

// While the input is open with read sharing only, "output.txt" cannot be
// created over it, whatever name leads there: the file system itself refuses
// with the sharing violation, before anything is truncated.
TEST_F(WindowsBuild, EveryPathToOutputTxtIsASharingViolation) {
  const TNameCase Cases[] = {
      {"another case", "OUTPUT.TXT"},
      {"a backslash path", ".\\output.txt"},
      {"a path through \"..\"", "sub\\..\\output.txt"},
      {"a symbolic link", "link.txt"},
      {"a hard link", "hard.txt"},
  };
  for (const TNameCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    D.Put("output.txt", kKept);
    ASSERT_EQ(mkdir(D.Path("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("output.txt", D.Path("link.txt").c_str()), 0);
    ASSERT_EQ(link(D.Path("output.txt").c_str(), D.Path("hard.txt").c_str()), 0);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = C.Typed + "\n"});
    ExpectIoError(R, kSiteCreateOutput, "I/O error 32");
    EXPECT_EQ(D.Get("output.txt"), kKept);
  }
}

// A read-only "output.txt" is refused with "File access denied" before it
// is opened, whoever runs the program. Wine shows a file with no write bit
// for anyone as read-only, and attrib +r takes those bits away; but Wine run
// by root, as this suite is in CI, would let CreateFileW write such a file.
// The test of the attribute comes before the sharing test: a read-only
// "output.txt" that is also the input is refused as read-only, not as
// shared. A file that someone may write has no read-only attribute and is
// replaced.
TEST_F(WindowsBuild, AReadOnlyOutputTxtIsAccessDeniedWhoeverRuns) {
  struct TReadOnlyCase {
    const char* What;
    mode_t Mode;  // chmod of output.txt; 0: attrib +r under Wine
    std::string Typed;
    bool Refused;
    bool AsRoot;  // holds for root only, whom Unix lets write any file
  };
  const TReadOnlyCase Cases[] = {
      {"attrib +r", 0, "in.txt\n", true, false},
      {"0444", 0444, "in.txt\n", true, false},
      {"0000", 0000, "in.txt\n", true, false},
      {"0400", 0400, "in.txt\n", true, false},
      {"0040", 0040, "in.txt\n", true, false},
      {"0004", 0004, "in.txt\n", true, false},
      {"0555", 0555, "in.txt\n", true, false},
      {"0444, and output.txt is the input", 0444, "output.txt\n", true, false},
      {"attrib +r, and output.txt is the input", 0, "output.txt\n", true, false},
      {"0200: writable by its owner", 0200, "in.txt\n", false, false},
      {"0020: writable by its group only", 0020, "in.txt\n", false, true},
  };
  for (const TReadOnlyCase& C : Cases) {
    SCOPED_TRACE(C.What);
    if (C.AsRoot && geteuid() != 0) continue;
    TTempDir D;
    D.Put("in.txt", "6 f\n");
    D.Put("output.txt", kKept);
    if (C.Mode != 0) {
      ASSERT_EQ(chmod(D.Path("output.txt").c_str(), C.Mode), 0);
    } else {
      // Wine, as the program is started, with another program.
      std::vector<std::string> Attrib = NumtailCommand();
      Attrib.pop_back();
      Attrib.insert(Attrib.end(), {"cmd", "/c", "attrib", "+r", "output.txt"});
      TRunResult A = RunNumtail(D.Dir, {.Command = Attrib});
      ASSERT_EQ(A.ExitStatus, 0) << A.Stdout << A.Stderr;
    }
    TRunResult R = RunNumtail(D.Dir, {.Stdin = C.Typed});
    ASSERT_EQ(chmod(D.Path("output.txt").c_str(), 0644), 0);
    if (C.Refused) {
      ExpectIoError(R, kSiteCreateOutput, "File access denied");
      EXPECT_EQ(D.Get("output.txt"), kKept);
    } else {
      EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
      EXPECT_EQ(D.Get("output.txt"), "f 6 \r\n");
    }
    EXPECT_EQ(D.Get("in.txt"), "6 f\n");
  }
}

// A last-write time that no DOS date can hold does not make a file missing.
TEST_F(WindowsBuild, FilesDatedOutsideTheDosYearsAreStillFiles) {
  struct TDateCase {
    const char* What;
    std::time_t When;
  };
  const TDateCase Cases[] = {
      {"1970, before 1980", 0},
      {"1979-12-31", 315446400},
      {"2108-01-01, after 2107", 4354819200},
      {"2150-06-01", 5691168000},
  };
  for (const TDateCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    D.Put("in.txt", "2 b\n");
    const timespec Times[2] = {{C.When, 0}, {C.When, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, D.Path("in.txt").c_str(), Times, 0), 0);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = "in.txt\n"});
    EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
    EXPECT_EQ(R.Stdout, kPrompt + kPassBegins);
    EXPECT_EQ(D.Get("output.txt"), "b 2 \r\n");
  }
}

// Standard output a pipe whose reader has gone. A pipe is no character
// device, so the prompt waits in the buffer and the write of its flush is
// the one that fails, before any file is opened. The code is the system's
// own: real Windows fails a write to a pipe whose reader has closed it with
// 232 (ERROR_NO_DATA, the pipe is being closed), as the POSIX build reports
// EPIPE; Wine, under which this suite runs, fails it with 233
// (ERROR_PIPE_NOT_CONNECTED), and that is the code expected here.
TEST_F(WindowsBuild, StandardOutputOnAPipeWithoutAReaderFailsAtTheFlush) {
  TTempDir D;
  D.Put("in.txt", "a 1\n");
  D.Put("output.txt", kKept);
  TRunResult R = RunNumtail(D.Dir, {.Stdin = "in.txt\n", .CloseStdoutReader = true});
  ExpectFailureReport(R, kSitePromptFlush, "I/O error 233");
  EXPECT_EQ(D.Get("output.txt"), kKept);
}

// A write to "output.txt" that the file system takes only in part: a
// file-size limit (ulimit -f) that is no multiple of 128, with its signal
// ignored, so that the block that crosses it gets a short write. The run
// fails there with "Disk full" at the site of the write that filled the
// block, and the file holds what the system took; the rest is not counted
// as written.
TEST_F(WindowsBuild, AFileWriteThatTakesPartOfABlockFailsTheRun) {
  constexpr long kLimit = 9000;
  std::string Input, Output;
  // Which write put each byte of "output.txt" there.
  std::vector<std::uint32_t> SiteOf;
  auto Add = [&](const std::string& Bytes, std::uint32_t Site) {
    Output += Bytes;
    SiteOf.insert(SiteOf.end(), Bytes.size(), Site);
  };
  for (int N = 0; N < 2000; ++N) {
    Input += "ab " + std::to_string(N) + " cd\n";
    Add("ab ", kSiteWriteWord);
    Add("cd ", kSiteWriteWord);
    Add(std::to_string(N) + " ", kSiteWriteNumber);
    Add("\r\n", kSiteLineEnd);
  }
  // The block that crosses the limit is sent by the write that fills it.
  const std::size_t Crossing = (kLimit / 128 + 1) * 128;
  TTempDir D;
  D.Put("in.txt", Input);
  std::vector<std::string> Cmd = {"/bin/sh", "-c", "trap '' XFSZ; exec \"$@\"", "sh"};
  for (const std::string& Word : NumtailCommand()) Cmd.push_back(Word);
  TRunResult R = RunNumtail(D.Dir, {.Stdin = "in.txt\n", .FileSizeLimit = kLimit, .Command = Cmd});
  ExpectFailureReport(R, SiteOf[Crossing - 1], "Disk full");
  EXPECT_EQ(R.Stdout, kPrompt + kPassBegins);
  EXPECT_TRUE(D.Get("output.txt") == Output.substr(0, kLimit)) << "output.txt differs";
  EXPECT_EQ(D.Get("in.txt"), Input);
}

// Runs the program through the Windows launcher of the tests, which gives it
// standard input on a Windows pipe and can hold a file open meanwhile.
class Launched : public WindowsBuild {
 protected:
  void SetUp() override {
    WindowsBuild::SetUp();
    if (IsSkipped()) return;
    const char* Launcher = std::getenv("NUMTAIL_WINDOWS_LAUNCHER");
    struct stat St;
    if (Launcher == nullptr || stat(Launcher, &St) != 0) {
      GTEST_SKIP() << "the launcher was not built (it needs x86_64-w64-mingw32-g++-posix)";
    }
    Original = NumtailCommand();
    LauncherPath = Launcher;
  }
  // Launcher arguments come before the program.
  TRunResult Run(const std::string& Dir, const std::string& Typed,
                 const std::vector<std::string>& Arguments = {}) {
    std::vector<std::string> Cmd = Original;
    Cmd.back() = LauncherPath;
    Cmd.insert(Cmd.end(), Arguments.begin(), Arguments.end());
    Cmd.push_back(WinePath(Original.back()));
    return RunNumtail(Dir, {.Stdin = Typed, .Command = Cmd});
  }
  std::vector<std::string> Original;
  std::string LauncherPath;
};

// Standard input on a Windows pipe whose writer has closed it reads as a
// broken pipe, which is the end of the data, not a failure.
TEST_F(Launched, ABrokenStandardInputPipeIsTheEndOfTheName) {
  struct TPipeCase {
    const char* What;
    std::string Typed;
    std::string Stdout;
  };
  const TPipeCase Cases[] = {
      {"nothing written", "", kPrompt + kEmptyName + kCrLf},
      {"a name without a line end", "in.txt", kPrompt + kPassBegins},
      {"a name with its line end", "in.txt\r\n", kPrompt + kPassBegins},
  };
  for (const TPipeCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    D.Put("in.txt", "3 c\n");
    TRunResult R = Run(D.Dir, C.Typed);
    EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
    EXPECT_EQ(R.Stdout, C.Stdout);
    EXPECT_EQ(R.Stderr, "");
    if (C.Stdout == kPrompt + kPassBegins) {
      EXPECT_EQ(D.Get("output.txt"), "c 3 \r\n");
    }
  }
}

// Another process has the input or "output.txt" open. The input is opened
// for reading and shares reading only; "output.txt" is created for writing
// and shares reading only. Each case allows exactly one of those flags.
TEST_F(Launched, FilesThatAnotherProcessHoldsOpenFollowTheSharingFlags) {
  struct THoldCase {
    const char* What;
    std::vector<std::string> Hold;  // FILE ACCESS SHARE
    bool Refused;                   // with the sharing violation
  };
  const THoldCase Cases[] = {
      {"the input held for writing: no write sharing", {"in.txt", "w", "rw"}, true},
      {"the input held for reading, sharing reading only: reading is all it asks",
       {"in.txt", "r", "r"},
       false},
      {"output.txt held for reading, writing shared", {"output.txt", "r", "rw"}, false},
      {"output.txt held for reading, writing not shared", {"output.txt", "r", "r"}, true},
      {"output.txt held for writing: no write sharing", {"output.txt", "w", "rw"}, true},
  };
  for (const THoldCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    D.Put("in.txt", "5 e\n");
    D.Put("output.txt", kKept);
    std::vector<std::string> Arguments = {"--hold"};
    Arguments.insert(Arguments.end(), C.Hold.begin(), C.Hold.end());
    TRunResult R = Run(D.Dir, "in.txt\n", Arguments);
    if (C.Refused) {
      ExpectIoError(R, C.Hold[0] == "in.txt" ? kSiteOpenInput : kSiteCreateOutput, "I/O error 32");
      EXPECT_EQ(D.Get("output.txt"), kKept);
    } else {
      EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
      EXPECT_EQ(D.Get("output.txt"), "e 5 \r\n");
    }
    EXPECT_EQ(D.Get("in.txt"), "5 e\n");
  }
}

// Standard output a non-blocking pipe whose buffer is nearly full: the
// write of the prompt's flush succeeds with fewer bytes than it was given.
// The bytes it did not take are lost, and that is a failure, not a whole
// write: the run ends there with its report, before any file is opened.
TEST_F(Launched, AWriteThatTakesPartOfItsBytesFailsTheRun) {
  for (const char* Free : {"0", "10"}) {
    SCOPED_TRACE(std::string(Free) + " bytes free in the pipe");
    TTempDir D;
    D.Put("in.txt", "7 g\n");
    D.Put("output.txt", kKept);
    TRunResult R = Run(D.Dir, "in.txt\n", {"--full-stdout", Free});
    ExpectFailureReport(R, kSitePromptFlush, "Disk full");
    // What the pipe took, if anything, is the start of the prompt.
    EXPECT_LT(R.Stdout.size(), kPrompt.size());
    EXPECT_EQ(R.Stdout, kPrompt.substr(0, R.Stdout.size()));
    EXPECT_EQ(D.Get("output.txt"), kKept);
  }
}

// Runs the program with a Russian locale, under which Wine's ANSI code page
// is 1251 and its OEM code page 866. The locale comes from the build tree
// (NUMTAIL_RU_LOCPATH) or from the system.
class RussianLocale : public WindowsBuild {
 protected:
  void SetUp() override {
    WindowsBuild::SetUp();
    if (IsSkipped()) return;
    const char* LocPath = std::getenv("NUMTAIL_RU_LOCPATH");
    struct stat St;
    bool Built = LocPath != nullptr &&
                 stat((std::string(LocPath) + "/ru_RU.UTF-8/LC_CTYPE").c_str(), &St) == 0;
    if (!Built && std::system("locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\\?8'") != 0) {
      GTEST_SKIP() << "no ru_RU.UTF-8 locale: install Debian's locales package";
    }
    Set("LOCPATH", Built ? LocPath : nullptr);
    Set("LC_ALL", "ru_RU.UTF-8");
    Set("LANG", "ru_RU.UTF-8");
  }
  void TearDown() override {
    for (auto It = Saved.rbegin(); It != Saved.rend(); ++It) {
      if (It->second.has_value()) {
        setenv(It->first.c_str(), It->second->c_str(), 1);
      } else {
        unsetenv(It->first.c_str());
      }
    }
  }
  // The child inherits this process's environment, and Wine reads the first
  // of two equal names, so the variables are set here, not added to the run.
  void Set(const char* Name, const char* Value) {
    const char* Old = std::getenv(Name);
    Saved.emplace_back(Name, Old != nullptr ? std::optional<std::string>(Old) : std::nullopt);
    if (Value != nullptr) {
      setenv(Name, Value, 1);
    } else {
      unsetenv(Name);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

// The name is typed in code page 1251 and goes to the system as ANSI bytes,
// so the bytes of "данные.txt" lead to the file of that name, stored in UTF-8
// on Linux. The file's own bytes are not converted.
TEST_F(RussianLocale, ACyrillicNameTypedInCodePage1251OpensThatFile) {
  TTempDir D;
  const std::string Utf8Name = "\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5.txt";
  const std::string Cp1251Name = "\xE4\xE0\xED\xED\xFB\xE5.txt";
  D.Put(Utf8Name, "7 \xC0\xE1\xE2 \xFF\n");
  TRunResult R = RunNumtail(D.Dir, {.Stdin = Cp1251Name + "\r\n"});
  EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
  EXPECT_EQ(R.Stdout, kPrompt + kPassBegins);
  EXPECT_EQ(D.Get("output.txt"), "\xC0\xE1\xE2 \xFF 7 \r\n");
  EXPECT_EQ(D.Get(Utf8Name), "7 \xC0\xE1\xE2 \xFF\n");
}

// The report goes to standard error in the OEM code page: an executable
// named "числа.exe" is named in it in code page 866.
TEST_F(RussianLocale, TheReportNamesTheModuleInTheOemCodePage) {
  TTempDir D;
  const std::string Exe = D.Path("\xD1\x87\xD0\xB8\xD1\x81\xD0\xBB\xD0\xB0.exe");
  std::vector<std::string> Cmd = NumtailCommand();
  WriteFileBytes(Exe, ReadFileBytes(Cmd.back()));
  ASSERT_EQ(chmod(Exe.c_str(), 0755), 0);
  Cmd.back() = Exe;

  D.Put("output.txt", kKept);
  TRunResult R = RunNumtail(D.Dir, {.Stdin = "output.txt\n", .Command = Cmd});
  ExpectFailureReport(R, kSiteCreateOutput, "I/O error 32", "EInOutError",
                      "\xE7\xA8\xE1\xAB\xA0.exe");
  EXPECT_EQ(D.Get("output.txt"), kKept);
}

}  // namespace
