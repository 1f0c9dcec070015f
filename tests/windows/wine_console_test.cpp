// The Windows build at a console, under Wine: on a pseudo-terminal Wine gives
// numtail.exe a real console, which shows the code page 1251 dialogue in the
// terminal's UTF-8. The screen is read as a person sees it: Wine's console
// draws with control sequences, and sets the terminal up only when the read
// begins, so the name is typed once the prompt is on the screen and ends with
// CR, as the Enter key sends it. Also: names in code page 1251 whatever the
// system's ANSI code page, and the console's code pages left as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "terminal.h"

namespace {

// Wine starts slowly on a busy machine.
constexpr int kTimeoutMs = 20000;

const std::string kPromptShown = "Введите имя текстового файла: ";
const std::string kEmptyNameShown = "Имя файла пусто";
const std::string kNoSuchFileShown = "Такого файла не существует!";
const std::string kPassBeginsShown = "Текстовый файл открыт, обработка... ";

// "данные.txt": in UTF-8 as typed at the terminal and as Linux stores the
// name, and in code page 1251 as the program gets it from a pipe.
const std::string kCyrillicName = "данные.txt";
const std::string kCyrillicName1251 = "\xE4\xE0\xED\xED\xFB\xE5.txt";

// A Russian system, whose ANSI code page is 1251, and an English one (1252).
const char* const kLocales[] = {"ru_RU.UTF-8", "en_US.UTF-8"};

class WineConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsWindowsBuild()) GTEST_SKIP() << "runs the Windows build only";
    SkipWithoutPseudoTerminal();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* L : kLocales)
      ASSERT_TRUE(HasLocale(L)) << "locale " << L << " was not built into " << TerminalLocalePath();
  }
  void Start(TTerminal& T, const TTempDir& D, const std::string& Locale,
             const std::vector<std::string>& Command = NumtailCommand()) {
    StartOnTerminal(T, Command, D.Dir, LocaleEnvironment(Locale), "UTF-8");
  }
  // Types once the prompt is on the screen and the console's read has begun.
  bool TypeAtPrompt(TTerminal& T, const std::string& Keys) {
    if (!ExpectPromptAlone(T, kPromptShown, kTimeoutMs)) return false;
    if (!WaitForKeyByKeyInput(T, kTimeoutMs)) {
      ADD_FAILURE() << "the console never began to read";
      return false;
    }
    Type(T, Keys);
    return true;
  }
  void ExpectEnd(TTerminal& T, const std::string& Text, int Status) {
    ExpectEndShowing(T, Text, Status, kTimeoutMs);
  }
};

TEST_F(WineConsole, ATypedNameOpensItsFile) {
  struct TNameCase {
    const char* What;
    std::string Name;  // as typed and as stored
  };
  const TNameCase Cases[] = {
      {"a Latin name", "in.txt"},
      {"a Cyrillic name", kCyrillicName},
  };
  for (const char* Locale : kLocales) {
    for (const TNameCase& C : Cases) {
      SCOPED_TRACE(std::string(Locale) + ", " + C.What);
      TTempDir D;
      D.Put(C.Name, "3 c 4 d\n");
      TTerminal T;
      Start(T, D, Locale);
      if (!TypeAtPrompt(T, C.Name + "\r")) continue;
      ExpectEnd(T, kPromptShown + C.Name + "\n" + WithoutTrailingBlanks(kPassBeginsShown), 0);
      EXPECT_TRUE(CursorStandsAfter(Screen(T), kPassBeginsShown));
      EXPECT_EQ(D.Get("output.txt"), "c d 3 4 \r\n");
    }
  }
}

TEST_F(WineConsole, RefusalsAreShownAndTouchNothing) {
  struct TRefusalCase {
    const char* What;
    std::string Keys;
    std::string Shown;  // the rows after the prompt
  };
  const TRefusalCase Cases[] = {
      {"a name that leads nowhere", "missing.txt\r", "missing.txt\n" + kNoSuchFileShown},
      {"Enter alone", "\r", "\n" + kEmptyNameShown},
      // Byte 26 ends the text before it is a name; Wine's console draws no
      // "^Z" for it.
      {"Ctrl+Z and Enter", "\x1A\r", "\n" + kEmptyNameShown},
  };
  const std::string Kept = "kept\r\n";
  for (const TRefusalCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    D.Put("output.txt", Kept);
    TTerminal T;
    Start(T, D, kLocales[0]);
    if (!TypeAtPrompt(T, C.Keys)) continue;
    ExpectEnd(T, WithoutTrailingBlanks(kPromptShown + C.Shown), 0);
    EXPECT_EQ(D.Get("output.txt"), Kept);
  }
}

// Standard error is the console too: the report shows there as at a
// terminal.
TEST_F(WineConsole, AFailureReportIsShownOnTheConsole) {
  const std::string Kept = "9 kept\r\n";
  TTempDir D;
  D.Put("output.txt", Kept);
  TTerminal T;
  Start(T, D, kLocales[0]);
  if (!TypeAtPrompt(T, "output.txt\r")) return;
  ExpectReportShown(T, kPromptShown + "output.txt",
                    FailureReport(kSiteCreateOutput, "I/O error 32"), kTimeoutMs);
  EXPECT_EQ(D.Get("output.txt"), Kept);
}

// From a pipe the name comes in code page 1251 as it stands, and leads to
// its file whatever the ANSI code page of the system.
TEST_F(WineConsole, ACyrillicNameFromAPipeOpensItsFileInEveryLocale) {
  for (const char* Locale : kLocales) {
    SCOPED_TRACE(Locale);
    TTempDir D;
    D.Put(kCyrillicName, "7 \xC0\xE1\xE2\n");
    std::vector<std::string> Env = LocaleEnvironment(Locale);
    TRunResult R = RunNumtail(D.Dir, {.Stdin = kCyrillicName1251 + "\r\n", .ExtraEnv = Env});
    EXPECT_EQ(R.ExitStatus, 0) << R.Stderr;
    EXPECT_EQ(R.Stdout, kPrompt + kPassBegins);
    EXPECT_EQ(D.Get("output.txt"), "\xC0\xE1\xE2 7 \r\n");
  }
}

// The console's code pages, 866 and 437 here, are the user's: every end of
// the run puts them back. The launcher of the tests sets them, runs the
// program in its console and shows them once the program has ended.
TEST_F(WineConsole, EveryEndLeavesTheConsoleCodePagesAsTheyWere) {
  const char* Launcher = std::getenv("NUMTAIL_CONSOLE_LAUNCHER");
  struct stat St;
  if (Launcher == nullptr || stat(Launcher, &St) != 0)
    GTEST_SKIP() << "the console launcher was not built (it needs x86_64-w64-mingw32-g++-posix)";
  struct TEndCase {
    const char* What;
    std::string Keys;
    int Status;
  };
  const TEndCase Cases[] = {
      {"the pass", "in.txt\r", 0},
      {"an empty name", "\r", 0},
      {"a missing file", "missing.txt\r", 0},
      {"the failure report", "output.txt\r", 1},
  };
  const std::string Restored = "console code pages: 866 437";
  for (const TEndCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    D.Put("in.txt", "1 a\n");
    D.Put("output.txt", "kept\r\n");
    std::vector<std::string> Command = NumtailCommand();
    const std::string Program = WinePath(Command.back());
    Command.back() = Launcher;
    Command.insert(Command.end(), {"866", "437", Program});
    TTerminal T;
    Start(T, D, kLocales[0], Command);
    if (!TypeAtPrompt(T, C.Keys)) continue;
    WaitForScreen(
        T,
        [](const TScreen& S) {
          return ScreenText(S).find("console code pages:") != std::string::npos;
        },
        kTimeoutMs);
    ASSERT_TRUE(WaitForExit(T, kTimeoutMs)) << "the launcher did not end";
    const std::string Text = ScreenText(Screen(T));
    const std::size_t At = Text.find("console code pages:");
    const std::string Shown =
        At == std::string::npos ? "" : Text.substr(At, Text.find('\n', At) - At);
    EXPECT_EQ(Shown, Restored) << Text;
    EXPECT_EQ(T.ExitStatus, C.Status) << Text;
  }
}

}  // namespace
