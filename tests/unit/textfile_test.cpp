// Unit tests of the text files: the line rules of the reads, the 128-byte
// blocks of the writes, the word writes and the pending failure code.
#include "textfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "unit_helpers.h"

namespace {

long SizeOf(const std::string& Path) {
  struct stat St;
  return stat(Path.c_str(), &St) == 0 ? static_cast<long>(St.st_size) : -1;
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/numtail-textfile.XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    Dir = Template;
    ForgetPendingError();
  }
  void TearDown() override {
    ForgetPendingError();
    std::string Cmd = "rm -rf '" + Dir + "'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0);
  }
  std::string Path(const char* Name) const { return Dir + "/" + Name; }

  // Every line the driver's loop would read from a file of these bytes; each
  // must be followed by the padding of spaces that the word split relies on.
  std::vector<std::string> Lines(const std::string& Bytes) {
    WriteFileBytes(Path("in"), Bytes);
    TTextFile F;
    InitTextFile(F, Path("in").c_str());
    OpenForReading(F, UnopenedStandardInput());
    EXPECT_EQ(PendingError(), 0u);
    std::vector<std::string> Out;
    TPaddedBuffer Line{};
    while (!AtEndOfText(F)) {
      ReadLine(F, Line);
      Out.emplace_back(TextOf(BytesOf(Line)));
      EXPECT_EQ(std::string(Line.Bytes.get() + Line.Size, kPadding), std::string(kPadding, ' '))
          << "behind line " << Out.size();
    }
    EXPECT_EQ(PendingError(), 0u);
    CloseFile(F);
    return Out;
  }

  std::string Dir;
};

void WriteText(TTextFile& F, std::string_view Text) { Write(F, Text.data(), Text.size()); }

// N copies of Text, one after another.
std::string Copies(const std::string& Text, size_t N) {
  std::string Out;
  for (size_t I = 0; I < N; ++I) Out += Text;
  return Out;
}

TEST_F(TextFileTest, LinesFollowTheLineRules) {
  const std::string X127 = std::string(127, 'x');
  struct {
    const char* What;
    std::string Bytes;
    std::vector<std::string> Lines;
  } const Cases[] = {
      {"empty file", "", {}},
      {"LF ends", "a\nb\n", {"a", "b"}},
      {"CR LF ends", "a\r\nb\r\n", {"a", "b"}},
      {"last line without end", "a\nb", {"a", "b"}},
      {"empty lines", "\n\n", {"", ""}},
      {"lone CR inside a line vanishes", "a\rb\n", {"ab"}},
      {"lone CR after the last end gives one empty line", "a\n\r", {"a", ""}},
      {"CR LF split across two reads", X127 + "\r\nz", {X127, "z"}},
      {"CR at offset 128, LF after", X127 + "y\r\nz", {X127 + "y", "z"}},
      {"LF at offset 128", X127 + "y\nz", {X127 + "y", "z"}},
      {"26 at the start ends the input",
       "\x1A"
       "a\nb\n",
       {}},
      {"26 at a line start ends the input",
       "a\n\x1A"
       "b\nc\n",
       {"a"}},
      {"26 inside a line ends it and the input",
       "ab\x1A"
       "cd\ne\n",
       {"ab"}},
      {"26 at a 128-byte boundary inside a line",
       std::string(128, 'q') + "\x1A"
                               "r\ns\n",
       {std::string(128, 'q')}},
      {"other bytes pass",
       std::string("\0\t\x7F\x80\xFF", 5) + "\n",
       {std::string("\0\t\x7F\x80\xFF", 5)}},
      {"no length limit", std::string(1000, 'L') + "\n", {std::string(1000, 'L')}},
      // The last read, two bytes, leaves the line ends of the read before in
      // the buffer behind them: they are no longer there to count.
      {"a short last read after a full one", Copies("x\n", 64) + "yy",
       [] {
         std::vector<std::string> L(64, "x");
         L.push_back("yy");
         return L;
       }()},
  };
  for (const auto& C : Cases) EXPECT_EQ(Lines(C.Bytes), C.Lines) << C.What;
}

// True once the FIFO written through Fd holds no byte, its reader having
// taken them all; false when that does not come within a few seconds.
bool WaitUntilEmpty(int Fd) {
  for (int Tries = 0; Tries < 5000; ++Tries) {
    int Pending = 0;
    if (ioctl(Fd, FIONREAD, &Pending) != 0) return false;
    if (Pending == 0) return true;
    usleep(1000);
  }
  return false;
}

// A pipe gives what its writer has written so far, so a read can end on a
// CR whose LF, if any, comes with a later read: the byte behind the CR is
// then left over from an earlier read and must not count. Here it is the LF
// of an earlier line, and the CR is dropped with the line going on.
TEST_F(TextFileTest, ACrAtTheEndOfAShortReadDoesNotEndItsLine) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  // A reader that goes early must fail the test, not end the process.
  const auto OldPipeAction = std::signal(SIGPIPE, SIG_IGN);
  bool PiecesApart = true;
  std::thread Writer([this, &PiecesApart] {
    int Fd = open(Path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
    if (Fd < 0) return;
    // Each piece is a read of its own: the next is written only once the
    // reader has taken the one before, the FIFO empty again.
    for (const std::string& Piece : {Copies("x\n", 64), std::string("\r"), std::string("b\n")}) {
      if (write(Fd, Piece.data(), Piece.size()) != static_cast<ssize_t>(Piece.size())) break;
      if (!WaitUntilEmpty(Fd)) {
        PiecesApart = false;
        break;
      }
    }
    close(Fd);
  });
  TTextFile F;
  InitTextFile(F, Path("fifo").c_str());
  OpenForReading(F, UnopenedStandardInput());
  // Without a reader the writer would wait in its open for ever.
  if (PendingError() != 0) close(open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  std::vector<std::string> Got;
  TPaddedBuffer Line{};
  while (PendingError() == 0 && !AtEndOfText(F)) {
    ReadLine(F, Line);
    Got.emplace_back(TextOf(BytesOf(Line)));
  }
  CloseFile(F);
  Writer.join();
  std::signal(SIGPIPE, OldPipeAction);
  EXPECT_TRUE(PiecesApart) << "the reader did not take a piece within a few seconds";
  EXPECT_EQ(PendingError(), 0u);
  std::vector<std::string> Expected(64, "x");
  Expected.push_back("b");
  EXPECT_EQ(Got, Expected);
}

TEST_F(TextFileTest, WritesOnlyWhole128ByteBlocksUntilClose) {
  TTextFile F;
  InitTextFile(F, Path("out").c_str());
  CreateForWriting(F);
  std::string Expected;
  for (int I = 0; I < 100; ++I) {
    std::string Piece = std::to_string(I * 7919) + " ";
    WriteText(F, Piece);
    WriteLineEnd(F);
    Expected += Piece + "\r\n";
    ASSERT_EQ(PendingError(), 0u);
    ASSERT_EQ(SizeOf(Path("out")), static_cast<long>(Expected.size() / 128 * 128));
  }
  CloseFile(F);
  EXPECT_EQ(PendingError(), 0u);
  EXPECT_EQ(ReadFileBytes(Path("out")), Expected);
}

// The words of a line go out through WriteWord, each with a space behind
// it: it must send the same 128-byte blocks at the same moments as plain
// writes, whatever the sizes, and leave the file where plain writes would go
// on.
TEST_F(TextFileTest, WordWritesSendTheBlocksPlainWritesWould) {
  TTextFile F;
  InitTextFile(F, Path("out").c_str());
  CreateForWriting(F);
  WriteText(F, "head");
  std::string Expected = "head";
  // From 4 bytes in, the words and their spaces of the first round fill the
  // buffer exactly three times, the last from empty, and run over it four
  // times; the second round, from another place, runs over it at other
  // places.
  const std::size_t Sizes[] = {123, 0, 126, 127, 15, 16, 17, 80, 0, 128, 300, 3};
  for (int Round = 0; Round < 2; ++Round) {
    for (std::size_t Size : Sizes) {
      std::string Bytes(Size, static_cast<char>('a' + Expected.size() % 26));
      Bytes += std::string(kPadding, '#');  // may be read, never written
      // It goes to the system when it fills the buffer, and only then.
      const bool Fills = Size + 1 >= 128 - Expected.size() % 128;
      EXPECT_EQ(WriteWord(F, TPaddedBytes{Bytes.data(), Bytes.data() + Size}), Fills) << Size;
      Expected.append(Bytes, 0, Size);
      Expected += ' ';
      ASSERT_EQ(PendingError(), 0u);
      ASSERT_EQ(SizeOf(Path("out")), static_cast<long>(Expected.size() / 128 * 128))
          << "after " << Expected.size() << " bytes";
    }
  }
  WriteText(F, "tail");
  CloseFile(F);
  EXPECT_EQ(PendingError(), 0u);
  EXPECT_EQ(ReadFileBytes(Path("out")), Expected + "tail");
}

// A line end goes out with the block it fills, at once, like any other
// write: from every place near the buffer's end, across it too.
TEST_F(TextFileTest, ALineEndThatFillsTheBufferSendsItAtOnce) {
  for (std::size_t Before : {124, 125, 126, 127, 128}) {
    TTextFile F;
    InitTextFile(F, Path("out").c_str());
    CreateForWriting(F);
    WriteText(F, std::string(Before, 'e'));
    WriteLineEnd(F);
    EXPECT_EQ(SizeOf(Path("out")), (Before + 2) / 128 * 128L) << Before;
    CloseFile(F);
    EXPECT_EQ(ReadFileBytes(Path("out")), std::string(Before, 'e') + "\r\n");
  }
  EXPECT_EQ(PendingError(), 0u);
}

// After a failure word writes, and a line end, write nothing, as every
// operation then, and leave the file's place as it was for what may come
// once it is taken.
TEST_F(TextFileTest, WordWritesAfterAFailureWriteNothing) {
  TTextFile F;
  InitTextFile(F, Path("out").c_str());
  CreateForWriting(F);
  WriteText(F, "kept");
  TTextFile Missing;
  InitTextFile(Missing, Path("missing").c_str());
  OpenForReading(Missing, UnopenedStandardInput());
  ASSERT_EQ(PendingError(), 2u);
  const std::string Bytes(300 + kPadding, 'w');
  for (std::size_t Size : {10, 300}) WriteWord(F, {Bytes.data(), Bytes.data() + Size});
  WriteLineEnd(F);
  EXPECT_EQ(PendingError(), 2u);
  ForgetPendingError();
  WriteText(F, "+");
  CloseFile(F);
  EXPECT_EQ(PendingError(), 0u);
  EXPECT_EQ(ReadFileBytes(Path("out")), "kept+");
}

TEST_F(TextFileTest, CreateForWritingTruncatesAnExistingFile) {
  WriteFileBytes(Path("out"), std::string(1000, 'o'));
  TTextFile F;
  InitTextFile(F, Path("out").c_str());
  CreateForWriting(F);
  WriteText(F, "new");
  CloseFile(F);
  EXPECT_EQ(PendingError(), 0u);
  EXPECT_EQ(ReadFileBytes(Path("out")), "new");
}

TEST_F(TextFileTest, FailuresLeaveTheSystemCodeAndStopLaterOperations) {
  TTextFile F;
  InitTextFile(F, Path("missing").c_str());
  OpenForReading(F, UnopenedStandardInput());
  EXPECT_EQ(PendingError(), 2u);
  ForgetPendingError();

  InitTextFile(F, Path("no-dir/missing").c_str());
  OpenForReading(F, UnopenedStandardInput());
  EXPECT_EQ(PendingError(), 2u);
  ForgetPendingError();

  WriteFileBytes(Path("plain"), "x");
  InitTextFile(F, Path("plain/below").c_str());
  OpenForReading(F, UnopenedStandardInput());
  EXPECT_EQ(PendingError(), 3u);
  ForgetPendingError();

  ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
  InitTextFile(F, Path("dir").c_str());
  CreateForWriting(F);
  EXPECT_EQ(PendingError(), 5u);
  // A pending failure makes the next operation do nothing.
  InitTextFile(F, Path("later").c_str());
  CreateForWriting(F);
  EXPECT_EQ(PendingError(), 5u);
  EXPECT_EQ(SizeOf(Path("later")), -1);
}

// The input is open while "output.txt" is created: whatever name leads to the
// same file, the creation fails with the sharing-violation code and truncates
// nothing.
TEST_F(TextFileTest, CreatingTheFileThatIsOpenForReadingFailsWithSharingViolation) {
  const std::string Content = "keep me\n";
  WriteFileBytes(Path("in"), Content);
  ASSERT_EQ(link(Path("in").c_str(), Path("hard").c_str()), 0);
  ASSERT_EQ(symlink(Path("in").c_str(), Path("soft").c_str()), 0);
  for (const char* Other : {"in", "hard", "soft"}) {
    TTextFile In, Out;
    InitTextFile(In, Path("in").c_str());
    OpenForReading(In, UnopenedStandardInput());
    ASSERT_EQ(PendingError(), 0u);
    InitTextFile(Out, Path(Other).c_str());
    CreateForWriting(Out);
    EXPECT_EQ(PendingError(), 32u) << Other;
    ForgetPendingError();
    CloseFile(In);
    EXPECT_EQ(ReadFileBytes(Path("in")), Content) << Other;
  }
  // Once the input is closed the file may be written again.
  TTextFile Out;
  InitTextFile(Out, Path("soft").c_str());
  CreateForWriting(Out);
  CloseFile(Out);
  EXPECT_EQ(PendingError(), 0u);
  EXPECT_EQ(ReadFileBytes(Path("in")), "");
}

// A FIFO input is held from its check on, before its open, so that it may
// not be written while the run is to read it; once it has been read and
// closed, it is held no more. The test's own descriptor reads and writes
// the FIFO, so that no open waits and the run finds a line to read.
TEST_F(TextFileTest, AFifoCheckedBeforeItsOpenIsHeldUntilItIsClosed) {
  ASSERT_EQ(mkfifo(Path("f").c_str(), 0644), 0);
  const int Both = open(Path("f").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(Both, 0);
  ASSERT_EQ(write(Both, "x\n", 2), 2);
  TTextFile In, Out;
  InitTextFile(In, Path("f").c_str());
  InitTextFile(Out, Path("f").c_str());
  EXPECT_TRUE(CheckBeforeReading(In));
  CreateForWriting(Out);
  EXPECT_EQ(PendingError(), 32u) << "written while it is to be read";
  ForgetPendingError();
  OpenForReading(In, UnopenedStandardInput());
  TPaddedBuffer Line{};
  ReadLine(In, Line);
  EXPECT_EQ(TextOf(BytesOf(Line)), "x");
  CloseFile(In);
  ASSERT_EQ(PendingError(), 0u);
  CreateForWriting(Out);
  EXPECT_EQ(PendingError(), 0u) << "still held once read and closed";
  CloseFile(Out);
  close(Both);
}

TEST_F(TextFileTest, ADeviceIsOpenedWithoutTruncationAndFailsOnWrite) {
  TTextFile F;
  InitTextFile(F, "/dev/full");
  CreateForWriting(F);
  ASSERT_EQ(PendingError(), 0u);
  WriteText(F, std::string(127, 'f'));
  EXPECT_EQ(PendingError(), 0u) << "nothing goes out before the buffer is full";
  WriteText(F, "g");
  EXPECT_EQ(PendingError(), 112u);
}

}  // namespace
