// The program at a terminal, as a user meets it: the dialogue is read off the
// screen of a pseudo-terminal, in the terminal's character set, and the name
// is typed only once the prompt is there to be seen. Run in a UTF-8, a
// KOI8-R and the C locale.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "harness.h"
#include "terminal.h"

namespace {

constexpr int kTimeoutMs = 10000;

// The screen model itself, on the control sequences the suites meet.
TEST(ScreenModel, ShowsWhatTheBytesDraw) {
  struct TDrawCase {
    const char* What;
    std::string Output;
    std::string Charset;
    std::string Text;  // rows, trailing blanks dropped
    int Row, Column;   // the cursor
  };
  const TDrawCase Cases[] = {
      {"text, CR LF", "ab\r\nc", "UTF-8", "ab\nc", 1, 1},
      {"CR goes back to the start of the row", "abc\rX", "UTF-8", "Xbc", 0, 1},
      {"BS moves back, the next character overwrites", "abc\b\bX", "UTF-8", "aXc", 0, 2},
      {"LF alone keeps the column", "ab\ncd", "UTF-8", "ab\n  cd", 1, 4},
      {"a blank drawn as erase-line and a cursor move", "a:\x1b[K\x1b[1C", "UTF-8", "a:", 0, 3},
      {"erase to the end of the row", "abcdef\r\x1b[2C\x1b[K", "UTF-8", "ab", 0, 2},
      {"an absolute position, 1-based", "\x1b[2;3Hx", "UTF-8", "\n  x", 1, 3},
      {"modes and colours show nothing", "\x1b[?25l\x1b[1mA\x1b[0m\x1b[?25h", "UTF-8", "A", 0, 1},
      {"UTF-8 Cyrillic is one cell a letter", "\xd0\x92\xd1\x8b", "UTF-8", "\xd0\x92\xd1\x8b", 0,
       2},
      {"KOI8-R Cyrillic", "\xf7\xd9", "KOI8-R", "\xd0\x92\xd1\x8b", 0, 2},
      {"a byte no character of the charset", "a\xff", "UTF-8", "a\xef\xbf\xbd", 0, 2},
  };
  for (const TDrawCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TScreen S = DrawScreen(C.Output, C.Charset);
    EXPECT_EQ(ScreenText(S), C.Text);
    EXPECT_EQ(S.Row, C.Row);
    EXPECT_EQ(S.Column, C.Column);
  }
}

// The dialogue as each terminal shows it. A terminal that has no Cyrillic
// letters gets them spelled in Latin ones.
struct TTerminalLocale {
  const char* Locale;
  const char* Charset;
  std::string Prompt;
  std::string EmptyName;
  std::string NoSuchFile;
  std::string PassBegins;
};

const TTerminalLocale kLocales[] = {
    {"ru_RU.UTF-8", "UTF-8", "Введите имя текстового файла: ", "Имя файла пусто",
     "Такого файла не существует!", "Текстовый файл открыт, обработка... "},
    {"ru_RU.KOI8-R", "KOI8-R", "Введите имя текстового файла: ", "Имя файла пусто",
     "Такого файла не существует!", "Текстовый файл открыт, обработка... "},
    {"C", "ASCII", "Vvedite imya tekstovogo fajla: ", "Imya fajla pusto",
     "Takogo fajla ne sushhestvuet!", "Tekstovy`j fajl otkry`t, obrabotka... "},
};

class AtTheTerminal : public ::testing::Test {
 protected:
  void SetUp() override { SkipWithoutPseudoTerminal(); }
  // The locales missing from the build tree are reported; the rest run.
  std::vector<const TTerminalLocale*> Locales() {
    std::vector<const TTerminalLocale*> Found;
    for (const TTerminalLocale& L : kLocales) {
      if (HasLocale(L.Locale)) {
        Found.push_back(&L);
      } else {
        ADD_FAILURE() << "locale " << L.Locale << " was not built into " << TerminalLocalePath()
                      << " (localedef and Debian's locales package)";
      }
    }
    return Found;
  }
  void Start(TTerminal& T, const TTempDir& D, const TTerminalLocale& L) {
    StartOnTerminal(T, NumtailCommand(), D.Dir, LocaleEnvironment(L.Locale), L.Charset);
  }
  // The name is typed once the prompt stands on the screen, the cursor after
  // its closing blank, and nothing else has been drawn.
  bool TypeAtPrompt(TTerminal& T, const TTerminalLocale& L, const std::string& Keys) {
    if (!ExpectPromptAlone(T, L.Prompt, kTimeoutMs)) return false;
    Type(T, Keys);
    return true;
  }
  void ExpectEnd(TTerminal& T, const std::string& Text, int Status) {
    ExpectEndShowing(T, Text, Status, kTimeoutMs);
  }
};

TEST_F(AtTheTerminal, ATypedNameOpensTheFile) {
  for (const TTerminalLocale* L : Locales()) {
    SCOPED_TRACE(L->Locale);
    TTempDir D;
    D.Put("in.txt", "3 c 4 d\n");
    TTerminal T;
    Start(T, D, *L);
    if (!TypeAtPrompt(T, *L, "in.txt\r")) continue;
    ExpectEnd(T, L->Prompt + "in.txt\n" + WithoutTrailingBlanks(L->PassBegins), 0);
    EXPECT_TRUE(CursorStandsAfter(Screen(T), L->PassBegins));
    EXPECT_EQ(D.Get("output.txt"), "c d 3 4 \r\n");
  }
}

TEST_F(AtTheTerminal, RefusalsAreShownAndTouchNothing) {
  struct TRefusalCase {
    const char* What;
    std::string Keys;
    bool Echoed;  // the line typed shows, and its Enter moves to the next row
    std::string TTerminalLocale::*Reply;
  };
  const TRefusalCase Cases[] = {
      {"a name that leads nowhere", "missing.txt\r", true, &TTerminalLocale::NoSuchFile},
      {"Ctrl+D at the prompt", "\x04", false, &TTerminalLocale::EmptyName},
  };
  const std::string Kept = "kept\r\n";
  for (const TTerminalLocale* L : Locales()) {
    for (const TRefusalCase& C : Cases) {
      SCOPED_TRACE(std::string(L->Locale) + ", " + C.What);
      TTempDir D;
      D.Put("output.txt", Kept);
      TTerminal T;
      Start(T, D, *L);
      if (!TypeAtPrompt(T, *L, C.Keys)) continue;
      std::string Typed = C.Echoed ? C.Keys.substr(0, C.Keys.size() - 1) + "\n" : "";
      ExpectEnd(T, L->Prompt + Typed + L->*C.Reply, 0);
      EXPECT_EQ(D.Get("output.txt"), Kept);
    }
  }
}

TEST_F(AtTheTerminal, ACyrillicNameTypedAtAUtf8TerminalOpensItsFile) {
  const TTerminalLocale& L = kLocales[0];
  if (!HasLocale(L.Locale)) GTEST_FAIL() << "no " << L.Locale << " in " << TerminalLocalePath();
  const std::string Name = "данные.txt";
  TTempDir D;
  D.Put(Name, "5 е 6 ж\n");
  TTerminal T;
  Start(T, D, L);
  if (!TypeAtPrompt(T, L, Name + "\r")) return;
  ExpectEnd(T, L.Prompt + Name + "\n" + WithoutTrailingBlanks(L.PassBegins), 0);
  EXPECT_EQ(D.Get("output.txt"), "е ж 5 6 \r\n");
}

// Standard error is the terminal too: the report shows there, two lines and
// an empty one, the cursor below them.
TEST_F(AtTheTerminal, AFailureReportIsShownOnTheTerminal) {
  const std::string Kept = "9 kept\r\n";
  for (const TTerminalLocale* L : Locales()) {
    SCOPED_TRACE(L->Locale);
    TTempDir D;
    D.Put("output.txt", Kept);
    TTerminal T;
    Start(T, D, *L);
    if (!TypeAtPrompt(T, *L, "output.txt\r")) continue;
    ExpectReportShown(T, L->Prompt + "output.txt", FailureReport(kSiteCreateOutput, "I/O error 32"),
                      kTimeoutMs);
    EXPECT_EQ(D.Get("output.txt"), Kept);
  }
}

// The conversion to the terminal's character set follows standard output
// alone: with standard input at the terminal and standard output in a file,
// the file gets the dialogue's code page 1251 bytes; with standard output at
// the terminal and standard input a pipe, the screen shows the dialogue in
// its own characters.
TEST_F(AtTheTerminal, TheConversionFollowsStandardOutput) {
  const TTerminalLocale& L = kLocales[0];
  if (!HasLocale(L.Locale)) GTEST_FAIL() << "no " << L.Locale << " in " << TerminalLocalePath();
  struct TStreamCase {
    const char* What;
    std::string Shell;  // run by sh -c with the program as $0
    std::string Keys;   // typed at once: the prompt is not on the screen to wait for
    std::string Screen;
    bool DialogueInAFile;
  };
  const TStreamCase Cases[] = {
      {"standard output in a file", "exec \"$0\" > dialogue.txt", "in.txt\r", "in.txt", true},
      {"standard input a pipe", "echo in.txt | \"$0\"", "",
       WithoutTrailingBlanks(L.Prompt + L.PassBegins), false},
  };
  for (const TStreamCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    D.Put("in.txt", "3 c 4 d\n");
    TTerminal T;
    StartOnTerminal(T, {"/bin/sh", "-c", C.Shell, NumtailCommand().front()}, D.Dir,
                    LocaleEnvironment(L.Locale), L.Charset);
    Type(T, C.Keys);
    ExpectEnd(T, C.Screen, 0);
    EXPECT_EQ(D.Get("output.txt"), "c d 3 4 \r\n");
    if (C.DialogueInAFile) {
      EXPECT_EQ(D.Get("dialogue.txt"), kPrompt + kPassBegins);
    }
  }
}

// Standard input named as the input reads on at the terminal. Ctrl+D at the
// start of a line ends standard input, and with it the input: the run ends
// at once, without reading the terminal again (where a pipe or a file would
// give their end again, a terminal waits for more). The end may come with
// the name itself: Ctrl+D behind it sends the name without a line end, a
// second one ends standard input.
TEST_F(AtTheTerminal, StandardInputAsTheInputEndsAtCtrlD) {
  struct TLinesCase {
    const char* What;
    std::string Name;   // typed at the prompt
    std::string Lines;  // typed after the announcement
    std::string Echoed;
    std::string Output;
  };
  const TLinesCase Cases[] = {
      {"Ctrl+D twice behind the name", "/dev/stdin\x04\x04", "", "/dev/stdin", ""},
      {"Ctrl+D at the start of the first line", "/dev/stdin\r", "\x04", "/dev/stdin\n", ""},
      {"Ctrl+D after a line", "/dev/stdin\r", "5 a\r\x04", "/dev/stdin\n", "a 5 \r\n"},
  };
  const TTerminalLocale& L = kLocales[0];
  if (!HasLocale(L.Locale)) GTEST_FAIL() << "no " << L.Locale << " in " << TerminalLocalePath();
  for (const TLinesCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TTempDir D;
    TTerminal T;
    Start(T, D, L);
    if (!TypeAtPrompt(T, L, C.Name)) continue;
    // The lines are typed once the announcement is on the screen. (Behind
    // the name, the echo of Ctrl+D moves the cursor back.)
    if (!C.Lines.empty() && !WaitForCursorAfter(T, L.PassBegins, kTimeoutMs)) {
      ADD_FAILURE() << "no announcement of the pass:\n" << ScreenText(Screen(T));
      continue;
    }
    Type(T, C.Lines);
    // A line typed is echoed behind the announcement.
    const std::string Typed =
        C.Lines.find('\r') == std::string::npos ? "" : C.Lines.substr(0, C.Lines.find('\r'));
    const std::string Shown =
        Typed.empty() ? WithoutTrailingBlanks(L.PassBegins) : L.PassBegins + Typed;
    ExpectEnd(T, L.Prompt + C.Echoed + Shown, 0);
    EXPECT_EQ(D.Get("output.txt"), C.Output);
  }
}

}  // namespace
