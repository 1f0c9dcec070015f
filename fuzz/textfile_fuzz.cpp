// Fuzz target for the text file: the line reader fed in the chunk sizes the
// input picks, checked against a model of the line rules written apart from
// the reader, and the writer, checked for its 128-byte blocks.
//
// Input layout:
//   byte 0        bits 0-3: K, the number of chunk sizes that follow;
//                 bit 4: the read at the end of the data fails with code 5
//                 in place of reporting the end
//   bytes 1..K    chunk sizes: byte B makes a read return up to B % 128 + 1
//                 bytes, and a write piece of B * 2 + 1 bytes; with K = 0
//                 every read is a full 128 bytes and every line one piece
//   the rest      the file
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/unit/unit_helpers.h"
#include "fake_os.h"
#include "textfile.h"

namespace {

constexpr os::TError kReadError = 5;

// The lines of Data by the rules alone: byte 26 cuts the data; a line runs
// to the next LF; the bytes after the last LF make one more line when there
// is at least one of them; every CR is dropped from what remains.
std::vector<std::string> ModelLines(const std::string& Data) {
  std::string Text = Data.substr(0, Data.find('\x1a'));
  std::vector<std::string> Lines;
  std::string Line;
  bool Open = false;  // bytes seen since the last LF
  for (char C : Text) {
    if (C == '\n') {
      Lines.push_back(Line);
      Line.clear();
      Open = false;
      continue;
    }
    Open = true;
    if (C != '\r') Line += C;
  }
  if (Open) Lines.push_back(Line);
  return Lines;
}

std::string Count(std::size_t N) { return std::to_string(N); }

void CheckReader(const std::string& Data, bool FailAtEnd) {
  TTextFile F;
  InitTextFile(F, "in.txt");
  OpenForReading(F, UnopenedStandardInput());
  std::vector<std::string> Lines;
  TPaddedBuffer Line{};
  for (;;) {
    bool AtEnd = AtEndOfText(F);
    // A second look consumes nothing.
    if (AtEndOfText(F) != AtEnd) FuzzFail("AtEndOfText changed on a second call", "", "");
    if (AtEnd) break;
    ReadLine(F, Line);
    Lines.emplace_back(TextOf(BytesOf(Line)));
    if (std::string(Line.Bytes.get() + Line.Size, kPadding) != std::string(kPadding, ' '))
      FuzzFail("the padding behind a line", "spaces",
               std::string(Line.Bytes.get() + Line.Size, kPadding));
    if (Lines.size() > Data.size() + 1) FuzzFail("more lines than bytes", "", Lines.back());
  }
  std::size_t ReadsAtEnd = FakeOs.Reads;
  // Past the end nothing more is read and nothing more comes.
  ReadLine(F, Line);
  if (Line.Size != 0) FuzzFail("a line after the end", "", std::string(TextOf(BytesOf(Line))));
  if (!AtEndOfText(F)) FuzzFail("AtEndOfText turned false after the end", "", "");
  if (FakeOs.Reads != ReadsAtEnd)
    FuzzFail("read again after the end", Count(ReadsAtEnd), Count(FakeOs.Reads));

  std::vector<std::string> Expected = ModelLines(Data);
  for (std::size_t I = 0; I < Expected.size() && I < Lines.size(); ++I)
    if (Lines[I] != Expected[I]) FuzzFail(("line " + Count(I + 1)).c_str(), Expected[I], Lines[I]);
  if (Lines.size() != Expected.size())
    FuzzFail("number of lines", Count(Expected.size()), Count(Lines.size()));

  // Byte 26 ends the reading before the end of the data is ever asked for.
  bool Has26 = Data.find('\x1a') != std::string::npos;
  os::TError Want = FailAtEnd && !Has26 ? kReadError : 0;
  if (PendingError() != Want)
    FuzzFail("failure code after reading", Count(Want), Count(PendingError()));
  ForgetPendingError();
  CloseFile(F);
}

void CheckWriter(const std::vector<std::string>& Lines, const std::vector<std::uint32_t>& Pieces) {
  TTextFile F;
  InitTextFile(F, "output.txt");
  CreateForWriting(F);
  std::string Expected;
  std::size_t Next = 0;
  for (const std::string& Line : Lines) {
    std::size_t Done = 0;
    do {
      std::size_t N = Line.size() - Done;
      if (!Pieces.empty()) {
        if (Pieces[Next] < N) N = Pieces[Next];
        Next = (Next + 1) % Pieces.size();
      }
      Write(F, Line.data() + Done, N);
      Expected.append(Line, Done, N);
      Done += N;
      // Each time the buffer fills, exactly those 128 bytes go out.
      if (FakeOs.WriteSizes.size() != Expected.size() / 128)
        FuzzFail("system writes while writing", Count(Expected.size() / 128),
                 Count(FakeOs.WriteSizes.size()));
    } while (Done < Line.size());
    WriteLineEnd(F);
    // The end of a write statement sends nothing out of a file's buffer.
    FlushIfCharDevice(F);
    Expected += "\r\n";
    if (FakeOs.WriteSizes.size() != Expected.size() / 128)
      FuzzFail("system writes after a line end", Count(Expected.size() / 128),
               Count(FakeOs.WriteSizes.size()));
  }
  CloseFile(F);
  if (PendingError() != 0) FuzzFail("failure code after writing", "0", Count(PendingError()));
  if (FakeOs.OutputCloses != 1) FuzzFail("closes of the output", "1", Count(FakeOs.OutputCloses));
  std::size_t Blocks = (Expected.size() + 127) / 128;
  if (FakeOs.WriteSizes.size() != Blocks)
    FuzzFail("system writes in all", Count(Blocks), Count(FakeOs.WriteSizes.size()));
  for (std::size_t I = 0; I + 1 < FakeOs.WriteSizes.size(); ++I)
    if (FakeOs.WriteSizes[I] != 128)
      FuzzFail(("size of write " + Count(I + 1)).c_str(), "128", Count(FakeOs.WriteSizes[I]));
  if (FakeOs.Output != Expected) FuzzFail("bytes written", Expected, FakeOs.Output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  ResetFakeOs();
  ForgetPendingError();
  std::size_t K = Data[0] & 0x0f;
  bool FailAtEnd = (Data[0] & 0x10) != 0;
  if (Size < 1 + K) return 0;
  std::vector<std::uint32_t> Pieces;
  for (std::size_t I = 0; I < K; ++I) {
    FakeOs.Chunks.push_back(Data[1 + I] % 128 + 1);
    Pieces.push_back(Data[1 + I] * 2u + 1);
  }
  FakeOs.Input.assign(reinterpret_cast<const char*>(Data) + 1 + K, Size - 1 - K);
  if (FailAtEnd) FakeOs.ErrorAtEnd = kReadError;

  CheckReader(FakeOs.Input, FailAtEnd);
  // The writer gets the raw pieces of the file between LFs, CR and 26
  // included: it must pass every byte on as it is.
  std::vector<std::string> Lines;
  std::string Line;
  for (char C : FakeOs.Input) {
    if (C == '\n') {
      Lines.push_back(Line);
      Line.clear();
    } else {
      Line += C;
    }
  }
  Lines.push_back(Line);
  CheckWriter(Lines, Pieces);
  return 0;
}
