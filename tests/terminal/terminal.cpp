/*
 * Runs a program on a pseudo-terminal and rebuilds what its screen shows. StartOnTerminal forks
 * the child and leaves its pid and the master side in a TTerminal; ReadSome then appends what
 * arrives to Output and notes the child's end. The screen is not kept between reads: Screen
 * replays the whole of Output through DrawScreen, so a sequence cut off at the end of one read
 * comes out whole after the next. The waiting functions alternate such a check with a short
 * ReadSome until a deadline, and the Expect functions build test assertions on them.
 */
#include "terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

constexpr char32_t kBlank = U' ';
constexpr char32_t kNotACharacter = 0xFFFD;

// The message takes its reason from errno, so the call being checked must be the last one made
// before this.
void Check(bool Ok, const char* What) {
  if (!Ok) throw std::runtime_error(std::string(What) + ": " + std::strerror(errno));
}

// Blanks the cells from From up to but not including To, cut to the row: erasing 5 cells at column
// 78 asks for 78 to 83 and clears 78 and 79.
void Clear(std::u32string& Row, int From, int To) {
  for (int C = std::max(From, 0); C < std::min(To, kScreenColumns); ++C) Row[C] = kBlank;
}

// Keeps the column, as a bare LF does. On the last row the cursor stays and the text moves up
// instead: the top row is lost and a blank one added, so Rows keeps its size.
void LineFeed(TScreen& S) {
  if (S.Row + 1 < kScreenRows) {
    ++S.Row;
    return;
  }
  S.Rows.erase(S.Rows.begin());
  S.Rows.emplace_back(kScreenColumns, kBlank);
}

// Column may therefore be 80, one past the last cell. A row of exactly 80 characters followed by
// CR LF moves down one row, not two; only an 81st character wraps.
void Put(TScreen& S, char32_t Char) {
  // The cursor waits at the right margin until the next character wraps it.
  if (S.Column >= kScreenColumns) {
    S.Column = 0;
    LineFeed(S);
  }
  S.Rows[S.Row][S.Column++] = Char;
}

int Clamp(int Value, int Low, int High) { return std::min(std::max(Value, Low), High); }

// One CSI sequence: Params are its numbers (missing ones are 0), Private is
// true for the "?" forms, which only set modes.
void ApplyCsi(TScreen& S, const std::vector<int>& Params, bool Private, char Final) {
  if (Private) return;
  // A parameter that is absent or 0 takes the default, so ESC[C, ESC[0C and ESC[1C all move one
  // cell.
  auto Param = [&](std::size_t I, int Default) {
    return I < Params.size() && Params[I] != 0 ? Params[I] : Default;
  };
  const int Last = kScreenColumns - 1;
  // Bound to the cursor's row before the switch. The cases that use Row leave S.Row alone, so it
  // remains the cursor's row for them.
  std::u32string& Row = S.Rows[S.Row];
  switch (Final) {
    case 'A':
      S.Row = Clamp(S.Row - Param(0, 1), 0, kScreenRows - 1);
      break;
    case 'B':
      S.Row = Clamp(S.Row + Param(0, 1), 0, kScreenRows - 1);
      break;
    case 'C':
      S.Column = Clamp(S.Column + Param(0, 1), 0, Last);
      break;
    case 'D':
      S.Column = Clamp(S.Column - Param(0, 1), 0, Last);
      break;
    case 'E':
      S.Row = Clamp(S.Row + Param(0, 1), 0, kScreenRows - 1);
      S.Column = 0;
      break;
    case 'F':
      S.Row = Clamp(S.Row - Param(0, 1), 0, kScreenRows - 1);
      S.Column = 0;
      break;
    case 'G':
      S.Column = Clamp(Param(0, 1) - 1, 0, Last);
      break;
    case 'd':
      S.Row = Clamp(Param(0, 1) - 1, 0, kScreenRows - 1);
      break;
    case 'H':
    // Positions are sent 1-based and kept 0-based: ESC[2;3H gives row 1, column 2, and a bare
    // ESC[H gives the top left corner.
    case 'f':
      S.Row = Clamp(Param(0, 1) - 1, 0, kScreenRows - 1);
      S.Column = Clamp(Param(1, 1) - 1, 0, Last);
      break;
    case 'K':
      switch (Param(0, 0)) {
        case 0:
          Clear(Row, S.Column, kScreenColumns);
          break;
        case 1:
          Clear(Row, 0, S.Column + 1);
          break;
        default:
          Clear(Row, 0, kScreenColumns);
          break;
      }
      break;
    // Whole rows below (mode 0) or above (mode 1) the cursor are cleared in the loop, and the
    // cursor's own row only in part after it. Mode 2 and up clears every row; the cursor stays
    // where it is in all modes.
    case 'J': {
      int Mode = Param(0, 0);
      for (int R = 0; R < kScreenRows; ++R) {
        if (Mode == 0 && R > S.Row) Clear(S.Rows[R], 0, kScreenColumns);
        if (Mode == 1 && R < S.Row) Clear(S.Rows[R], 0, kScreenColumns);
        if (Mode >= 2) Clear(S.Rows[R], 0, kScreenColumns);
      }
      if (Mode == 0) Clear(Row, S.Column, kScreenColumns);
      if (Mode == 1) Clear(Row, 0, S.Column + 1);
      break;
    }
    case 'X':
      Clear(Row, S.Column, S.Column + Param(0, 1));
      break;
    case 'P': {
      // Limited to the cells from the cursor to the margin, so that the row is 80 cells again
      // after the append: at column 78, deleting 5 removes 2 and adds 2 blanks.
      int N = std::min(Param(0, 1), kScreenColumns - S.Column);
      Row.erase(S.Column, N);
      Row.append(N, kBlank);
      break;
    }
    case '@': {
      int N = std::min(Param(0, 1), kScreenColumns - S.Column);
      Row.insert(S.Column, N, kBlank);
      // Cuts off the cells that the inserted blanks pushed past the right margin.
      Row.resize(kScreenColumns);
      break;
    }
    default:  // colours, modes, scrolling regions: nothing that shows as text
      break;
  }
}

// Decodes a run of printable bytes in Charset and puts its characters.
void PutText(TScreen& S, const std::string& Bytes, iconv_t Cd) {
  char* In = const_cast<char*>(Bytes.data());
  std::size_t InLeft = Bytes.size();
  while (InLeft > 0) {
    char32_t Char = 0;
    char* Out = reinterpret_cast<char*>(&Char);
    // Room for just one UTF-32 character, so each iconv call yields at most one. With more input
    // waiting it reports E2BIG although the character was written, which is why OutLeft is tested
    // before the result.
    std::size_t OutLeft = sizeof Char;
    std::size_t Done = iconv(Cd, &In, &InLeft, &Out, &OutLeft);
    if (OutLeft == 0) {
      Put(S, Char);
    } else if (Done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // Not a character, or the first part of one still on its way.
      Put(S, kNotACharacter);
      // Skips a single byte, so the loop always advances and decoding resumes at the next one. "a"
      // followed by 0xFF in UTF-8 gives "a" and U+FFFD, two cells. The iconv call with null
      // arguments puts the converter back into its initial state.
      ++In;
      --InLeft;
      iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

// The number of bytes follows from the size of the code point. U+0412 takes two: 0xC0 | 0x10 =
// 0xD0, then 0x80 | 0x12 = 0x92.
void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& Env) {
  std::vector<std::string> Strings;
  for (char** E = environ; *E != nullptr; ++E) Strings.push_back(*E);
  for (const std::string& E : Env) {
    // Name keeps its "=", so that replacing LANG does not also remove LANGUAGE. Each entry of Env
    // must therefore have the form NAME=value.
    const std::string Name = E.substr(0, E.find('=') + 1);
    std::erase_if(Strings, [&](const std::string& Old) { return Old.rfind(Name, 0) == 0; });
    Strings.push_back(E);
  }
  return Strings;
}

// Reads what is ready within TimeoutMs; notes the end of the process, and
// the end of the terminal (EIO once no process holds it any more).
void ReadSome(TTerminal& T, int TimeoutMs) {
  if (T.Master >= 0) {
    pollfd Fd{T.Master, POLLIN, 0};
    if (poll(&Fd, 1, TimeoutMs) > 0) {
      char Buffer[4096];
      ssize_t Got = read(T.Master, Buffer, sizeof Buffer);
      if (Got > 0) {
        T.Output.append(Buffer, static_cast<std::size_t>(Got));
      } else if (Got == 0 || errno != EINTR) {
        // On Linux the master reports EIO once the last holder of the slave side is gone. Master =
        // -1 records that, and later calls and the destructor test it.
        close(T.Master);
        T.Master = -1;
      }
    }
  } else {
    // With no terminal left to poll, the sleep keeps the callers' loops from spinning while they
    // wait for the process to end.
    usleep(static_cast<useconds_t>(TimeoutMs) * 1000);
  }
  if (!T.Exited) {
    int Status = 0;
    // WNOHANG only looks. Once the child has been reaped its pid may be given to another process,
    // so Exited guards every later wait and kill.
    if (waitpid(T.Pid, &Status, WNOHANG) == T.Pid) {
      T.Exited = true;
      T.ExitStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }
  }
}

using TClock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever". Less than a whole
// millisecond counts as 0, which the callers treat as expired.
int MsLeft(TClock::time_point Deadline) {
  auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
  return static_cast<int>(std::max<long long>(Left.count(), 0));
}

}  // namespace

TScreen DrawScreen(const std::string& Output, const std::string& Charset) {
  TScreen S;
  S.Rows.assign(kScreenRows, std::u32string(kScreenColumns, kBlank));
  iconv_t Cd = iconv_open("UTF-32LE", Charset.c_str());
  if (Cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no charset " + Charset);
  std::string Text;
  // Printable bytes are gathered first and decoded together, since a character may take several of
  // them. They must be put before any control is applied, or they would land where the cursor has
  // moved to.
  auto FlushText = [&] {
    PutText(S, Text, Cd);
    Text.clear();
  };
  const std::size_t Size = Output.size();
  for (std::size_t I = 0; I < Size;) {
    unsigned char B = static_cast<unsigned char>(Output[I]);
    if (B >= 0x20 && B != 0x7F) {
      Text += Output[I++];
      continue;
    }
    FlushText();
    if (B == 0x1B) {
      if (I + 1 >= Size) break;  // the rest is on its way
      char Kind = Output[I + 1];
      if (Kind == '[') {
        std::size_t J = I + 2;
        // Starts with one 0, so digits always have a number to extend: "2;3" grows from {0} to
        // {2}, {2, 0} and {2, 3}.
        std::vector<int> Params(1, 0);
        bool Private = false;
        while (J < Size && Output[J] >= 0x20 && Output[J] <= 0x3F) {
          char C = Output[J++];
          if (C >= '0' && C <= '9') {
            Params.back() = Params.back() * 10 + (C - '0');
          } else if (C == ';') {
            Params.push_back(0);
          } else {
            Private = true;  // "?", ">", "=" and intermediates
          }
        }
        // The final byte has not arrived yet. Nothing is applied now; the next replay meets the
        // sequence again from its start.
        if (J >= Size) break;
        ApplyCsi(S, Params, Private, Output[J]);
        I = J + 1;
      } else if (Kind == ']') {
        // An operating-system command (a window title): up to BEL or ESC \.
        std::size_t J = I + 2;
        while (J < Size && Output[J] != '\a' && !(Output[J] == 0x1B && J + 1 < Size)) ++J;
        I = J < Size && Output[J] == '\a' ? J + 1 : J + 2;
      } else if (std::strchr("()*+", Kind) != nullptr) {
        I += 3;  // a character set designation
      } else {
        I += 2;
      }
      continue;
    }
    switch (B) {
      case '\r':
        S.Column = 0;
        break;
      case '\n':
        LineFeed(S);
        break;
      case '\b':
        if (S.Column > 0) S.Column = std::min(S.Column, kScreenColumns) - 1;
        break;
      case '\t':
        // Tab stops stand at every eighth column: 3 goes to 8, 8 to 16, and 75 would give 80 and
        // is held at 79.
        S.Column = std::min((S.Column / 8 + 1) * 8, kScreenColumns - 1);
        break;
      default:  // BEL and the other controls show nothing
        break;
    }
    ++I;
  }
  FlushText();
  iconv_close(Cd);
  return S;
}

// A blank that was written and a cell never touched are the same here, so neither shows at the end
// of a row.
std::string RowText(const TScreen& Screen, int Row) {
  std::u32string Cells = Screen.Rows[Row];
  while (!Cells.empty() && Cells.back() == kBlank) Cells.pop_back();
  std::string Text;
  for (char32_t C : Cells) AppendUtf8(Text, C);
  return Text;
}

std::string ScreenText(const TScreen& Screen) {
  std::vector<std::string> Rows;
  for (int R = 0; R < kScreenRows; ++R) Rows.push_back(RowText(Screen, R));
  while (!Rows.empty() && Rows.back().empty()) Rows.pop_back();
  std::string Text;
  for (std::size_t R = 0; R < Rows.size(); ++R) Text += (R > 0 ? "\n" : "") + Rows[R];
  return Text;
}

bool CursorStandsAfter(const TScreen& Screen, const std::string& Utf8Text) {
  std::string Text;
  // Counts cells up to the cursor, whether written or skipped: "a:" with the cursor moved one
  // further matches "a: ".
  for (char32_t C : Screen.Rows[Screen.Row].substr(0, Screen.Column)) AppendUtf8(Text, C);
  return Text == Utf8Text;
}

TTerminal::~TTerminal() {
  if (Pid > 0 && !Exited) {
    // The child leads its own process group after setsid, so the negative pid reaches its
    // descendants in that group too. The second kill covers a child that has not got as far as
    // setsid.
    kill(-Pid, SIGKILL);
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  if (Master >= 0) close(Master);
}

void StartOnTerminal(TTerminal& T, const std::vector<std::string>& Command, const std::string& Dir,
                     const std::vector<std::string>& Env, const std::string& Charset) {
  T.Charset = Charset;
  // Argv and Envp point into Words and EnvStrings, which must stay unchanged until execve. All of
  // it is built before the fork, leaving the child little more than system calls.
  std::vector<std::string> Words = Command;
  std::vector<char*> Argv;
  for (std::string& W : Words) Argv.push_back(W.data());
  Argv.push_back(nullptr);
  std::vector<std::string> EnvStrings = MergedEnvironment(Env);
  std::vector<char*> Envp;
  for (std::string& E : EnvStrings) Envp.push_back(E.data());
  Envp.push_back(nullptr);

  int Master = -1;
  int Slave = -1;
  winsize Size{};
  Size.ws_row = kScreenRows;
  Size.ws_col = kScreenColumns;
  Check(openpty(&Master, &Slave, nullptr, nullptr, &Size) == 0, "openpty");
  termios Mode{};
  Check(tcgetattr(Slave, &Mode) == 0, "tcgetattr");
  Mode.c_iflag |= ICRNL;
  Mode.c_iflag &= ~(INLCR | IGNCR);
  // Lets the line discipline erase a whole multi-byte character, not just its last byte.
  if (Charset == "UTF-8") Mode.c_iflag |= IUTF8;
  Mode.c_oflag |= OPOST | ONLCR;
  Mode.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
  Mode.c_cc[VEOF] = 4;
  Mode.c_cc[VERASE] = 0x7F;
  Check(tcsetattr(Slave, TCSANOW, &Mode) == 0, "tcsetattr");

  pid_t Pid = fork();
  Check(Pid >= 0, "fork");
  if (Pid == 0) {
    // Only a session leader without a controlling terminal can acquire one, so this has to come
    // before TIOCSCTTY.
    setsid();
    if (ioctl(Slave, TIOCSCTTY, 0) != 0) _exit(125);
    for (int Fd = 0; Fd < 3; ++Fd) dup2(Slave, Fd);
    if (Slave > 2) close(Slave);
    close(Master);
    // An ignored signal stays ignored across execve, so the default is restored in case this
    // process ignores SIGPIPE.
    signal(SIGPIPE, SIG_DFL);
    if (chdir(Dir.c_str()) != 0) _exit(126);
    execve(Argv[0], Argv.data(), Envp.data());
    _exit(127);
  }
  // While the parent held the slave side open, the master would never report that the terminal had
  // been left.
  close(Slave);
  T.Pid = Pid;
  T.Master = Master;
}

// The trial pair is closed at once. GTEST_FAIL and GTEST_SKIP return from this function only, so
// it belongs in SetUp, where either one keeps the test body from running.
void SkipWithoutPseudoTerminal() {
  int Master = -1;
  int Slave = -1;
  if (openpty(&Master, &Slave, nullptr, nullptr, nullptr) == 0) {
    close(Master);
    close(Slave);
    return;
  }
  const std::string Why = std::string("no pseudo-terminal can be made here (openpty: ") +
                          std::strerror(errno) + "; is devpts mounted on /dev/pts?)";
  const char* Ci = std::getenv("CI");
  if (Ci != nullptr && std::string(Ci) == "true") {
    GTEST_FAIL() << Why << ", and under CI=true the terminal suites may not be skipped";
    return;
  }
  GTEST_SKIP() << Why;
}

bool WaitForScreen(TTerminal& T, const std::function<bool(const TScreen&)>& Done, int TimeoutMs) {
  TClock::time_point Deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    // Tested before the end and the deadline, so output taken in by the last read still counts.
    if (Done(Screen(T))) return true;
    // Nothing more can come once the process has ended and left the terminal.
    if (T.Exited && T.Master < 0) return false;
    int Left = MsLeft(Deadline);
    if (Left == 0) return false;
    ReadSome(T, std::min(Left, 50));
  }
}

bool WaitForCursorAfter(TTerminal& T, const std::string& Utf8Text, int TimeoutMs) {
  return WaitForScreen(
      T, [&](const TScreen& S) { return CursorStandsAfter(S, Utf8Text); }, TimeoutMs);
}

bool WaitForKeyByKeyInput(TTerminal& T, int TimeoutMs) {
  TClock::time_point Deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    termios Mode{};
    // On Linux the master side answers with the settings the program made on its own side.
    if (T.Master < 0 || tcgetattr(T.Master, &Mode) != 0) return false;
    if ((Mode.c_lflag & ICANON) == 0) return true;
    int Left = MsLeft(Deadline);
    if (Left == 0) return false;
    ReadSome(T, std::min(Left, 10));
  }
}

void Type(TTerminal& T, const std::string& Keys) {
  std::size_t Done = 0;
  while (Done < Keys.size()) {
    // The terminal may accept only part of the keys, so the rest is sent in further rounds.
    ssize_t N = write(T.Master, Keys.data() + Done, Keys.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    Check(N > 0, "typing");
    Done += static_cast<std::size_t>(N);
  }
}

bool WaitForExit(TTerminal& T, int TimeoutMs) {
  TClock::time_point Deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!T.Exited && MsLeft(Deadline) > 0) ReadSome(T, std::min(MsLeft(Deadline), 50));
  if (!T.Exited) {
    kill(-T.Pid, SIGKILL);
    kill(T.Pid, SIGKILL);
    waitpid(T.Pid, nullptr, 0);
    // The child is reaped, so the destructor must not kill or wait for that pid again.
    T.Exited = true;
    T.ExitStatus = -1;
    return false;
  }
  // What the process wrote last may still be in the terminal; a console
  // host that draws for it may also still be at work. Read until the
  // terminal has been quiet for a while.
  std::size_t Seen = T.Output.size();
  // Four reads of 50 ms without new bytes, about 200 ms, count as quiet; any output starts the
  // count again. The deadline still applies.
  for (int Quiet = 0; Quiet < 4 && T.Master >= 0 && MsLeft(Deadline) > 0;) {
    ReadSome(T, 50);
    if (T.Output.size() == Seen) {
      ++Quiet;
    } else {
      Seen = T.Output.size();
      Quiet = 0;
    }
  }
  return true;
}

TScreen Screen(const TTerminal& T) { return DrawScreen(T.Output, T.Charset); }

std::string WithoutTrailingBlanks(const std::string& Text) {
  std::string Shown;
  for (char C : Text) {
    if (C == '\n')
      while (!Shown.empty() && Shown.back() == ' ') Shown.pop_back();
    Shown += C;
  }
  while (!Shown.empty() && Shown.back() == ' ') Shown.pop_back();
  return Shown;
}

bool ExpectPromptAlone(TTerminal& T, const std::string& Utf8Prompt, int TimeoutMs) {
  if (!WaitForCursorAfter(T, Utf8Prompt, TimeoutMs)) {
    ADD_FAILURE() << "the prompt is not on the screen before anything is typed; screen:\n"
                  << ScreenText(Screen(T));
    return false;
  }
  // The wait looked only at the cursor's row up to the cursor; this checks that the rest of the
  // screen is empty.
  EXPECT_EQ(ScreenText(Screen(T)), WithoutTrailingBlanks(Utf8Prompt));
  return true;
}

void ExpectEndShowing(TTerminal& T, const std::string& Text, int Status, int TimeoutMs) {
  TClock::time_point Deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
  // The result is not used: if the text never comes, the comparison below fails and prints both
  // texts.
  WaitForScreen(
      T, [&](const TScreen& S) { return ScreenText(S) == Text; }, TimeoutMs);
  // The exit gets what is left of TimeoutMs, but at least a second, even when the wait for the
  // text used it all up.
  ASSERT_TRUE(WaitForExit(T, std::max(MsLeft(Deadline), 1000)))
      << "the program did not end; screen:\n"
      << ScreenText(Screen(T));
  EXPECT_EQ(ScreenText(Screen(T)), Text);
  EXPECT_EQ(T.ExitStatus, Status);
}

void ExpectReportShown(TTerminal& T, const std::string& Above, const std::string& Report,
                       int TimeoutMs) {
  // CR LF ends a row; the empty rows at the bottom are no part of the text.
  std::string Shown = Above + "\n";
  for (char C : Report)
    if (C != '\r') Shown += C;
  // Counted before the trailing LFs go, since they move the cursor too. One LF after Above and
  // three in the report put it on row 4, while the text ends on row 2. This holds as long as
  // nothing wraps or scrolls.
  const int CursorRow = static_cast<int>(std::count(Shown.begin(), Shown.end(), '\n'));
  while (!Shown.empty() && Shown.back() == '\n') Shown.pop_back();
  ExpectEndShowing(T, Shown, 1, TimeoutMs);
  const TScreen S = Screen(T);
  EXPECT_EQ(S.Row, CursorRow);
  EXPECT_EQ(S.Column, 0);
}

#ifndef NUMTAIL_TERMINAL_DEFAULT_LOCPATH
#define NUMTAIL_TERMINAL_DEFAULT_LOCPATH ""
#endif

std::string TerminalLocalePath() {
  const char* Path = std::getenv("NUMTAIL_TERMINAL_LOCPATH");
  return Path != nullptr && *Path != '\0' ? Path : NUMTAIL_TERMINAL_DEFAULT_LOCPATH;
}

bool HasLocale(const std::string& Locale) {
  // These two are built into the C library and have no directory to look for.
  if (Locale == "C" || Locale == "POSIX") return true;
  struct stat St;
  return stat((TerminalLocalePath() + "/" + Locale + "/LC_CTYPE").c_str(), &St) == 0;
}

std::vector<std::string> LocaleEnvironment(const std::string& Locale) {
  // LC_ALL overrides the other LC_ variables inherited from this process, and LOCPATH makes glibc
  // look for the locale in that directory.
  return {"LC_ALL=" + Locale, "LANG=" + Locale, "LOCPATH=" + TerminalLocalePath(), "TERM=xterm"};
}
