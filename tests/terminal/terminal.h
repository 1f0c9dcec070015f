// Runs the program on a pseudo-terminal and reads the screen as a person at
// that terminal would see it.
//
// What the program writes is applied to a small screen model: printable
// text in the terminal's character set, CR, LF, BS, and the few CSI control
// sequences that console programs use to draw (cursor moves and positions,
// erasing a line or the screen; modes and colours are ignored). So what a
// test compares is the text on the screen and where the cursor stands, not
// the bytes that drew it: "a b" and "a" ESC[K ESC[1C "b" look alike.
//
// The terminal is set up as a login terminal is: canonical input with echo,
// CR typed becomes LF (ICRNL), LF written becomes CR LF (ONLCR), Ctrl+D ends
// the input.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

constexpr int kScreenRows = 24;
constexpr int kScreenColumns = 80;

struct TScreen {
  std::vector<std::u32string> Rows;  // kScreenRows rows of kScreenColumns cells
  int Row = 0;                       // the cursor
  int Column = 0;
};

// The screen after Output, the bytes written to the terminal, has been
// drawn. Charset is the terminal's ("UTF-8", "KOI8-R", "ASCII"); a byte
// sequence that is not a character of it shows as U+FFFD.
TScreen DrawScreen(const std::string& Output, const std::string& Charset);

// The screen's text as UTF-8: its rows with trailing blanks dropped, joined
// by LF, without the empty rows at the bottom.
std::string ScreenText(const TScreen& Screen);
// One row's text as UTF-8, trailing blanks dropped.
std::string RowText(const TScreen& Screen, int Row);
// True when the cursor stands at the end of Text, Text being all the
// cursor's row shows before it (blanks included, so a prompt that ends in a
// blank is complete only when the cursor has moved past the blank).
bool CursorStandsAfter(const TScreen& Screen, const std::string& Utf8Text);

struct TTerminal {
  pid_t Pid = -1;
  int Master = -1;
  std::string Charset;
  std::string Output;  // everything written to the terminal so far
  bool Exited = false;
  int ExitStatus = -1;  // -1 when the process did not exit normally
  TTerminal() = default;
  TTerminal(const TTerminal&) = delete;
  TTerminal& operator=(const TTerminal&) = delete;
  ~TTerminal();  // a process still running is killed
};

// Starts Command in Dir with the terminal as its controlling terminal and all
// three standard streams, the environment of this process with Env
// ("NAME=value") replacing variables of the same name. Charset is what the
// terminal shows text in, and should match the locale given in Env.
void StartOnTerminal(TTerminal& T, const std::vector<std::string>& Command, const std::string& Dir,
                     const std::vector<std::string>& Env, const std::string& Charset);

// Reads what the program writes until Done holds for the screen, or until
// TimeoutMs have passed; returns whether Done held.
bool WaitForScreen(TTerminal& T, const std::function<bool(const TScreen&)>& Done, int TimeoutMs);

// Waits until CursorStandsAfter(Text).
bool WaitForCursorAfter(TTerminal& T, const std::string& Utf8Text, int TimeoutMs);

// Waits until the terminal no longer collects lines itself (ICANON off): a
// console that reads key by key, as Wine's does, has set it up so, and does
// so only once a read begins. Keys typed before that are taken by the line
// discipline, which echoes them and turns Enter into LF.
bool WaitForKeyByKeyInput(TTerminal& T, int TimeoutMs);

// Types Keys, bytes in the terminal's character set, as the keyboard sends
// them: Enter is "\r", Ctrl+D is "\x04".
void Type(TTerminal& T, const std::string& Keys);

// Waits for the process to end, then reads what is still on its way to the
// screen. Returns false, having killed the process, when it did not end in
// TimeoutMs.
bool WaitForExit(TTerminal& T, int TimeoutMs);

TScreen Screen(const TTerminal& T);

// For the suites, whose test each failure fails:
// Text as ScreenText shows it: no row ends in a blank.
std::string WithoutTrailingBlanks(const std::string& Text);
// Waits until the prompt, Utf8Prompt, stands alone on the screen with the
// cursor after it; false when it did not come in TimeoutMs.
bool ExpectPromptAlone(TTerminal& T, const std::string& Utf8Prompt, int TimeoutMs);
// Waits until the screen shows Text and the program has ended, then checks
// both and the exit status.
void ExpectEndShowing(TTerminal& T, const std::string& Text, int Status, int TimeoutMs);

// Standard error is the terminal too: below the rows Above (the dialogue
// up to the name typed), the screen ends showing Report, a failure report
// as standard error gets it (two lines and an empty one, each ended by
// CR LF), with the cursor at the start of the row below it, and the program
// ends with status 1.
void ExpectReportShown(TTerminal& T, const std::string& Above, const std::string& Report,
                       int TimeoutMs);

// For the suites' SetUp: where no pseudo-terminal can be made (a root with
// /dev but no devpts mounted on /dev/pts, a sandbox without one), the test
// is skipped and says why; under CI (CI=true, as .ci/run sets it) it fails
// instead, since there a suite that cannot run is a broken machine.
void SkipWithoutPseudoTerminal();

// For the suites: the locales they run in are built into the build tree;
// NUMTAIL_TERMINAL_LOCPATH, when set, names another directory. "C" and "POSIX" are always
// there.
std::string TerminalLocalePath();
bool HasLocale(const std::string& Locale);
// LC_ALL, LANG, LOCPATH and TERM for a program run in Locale.
std::vector<std::string> LocaleEnvironment(const std::string& Locale);
