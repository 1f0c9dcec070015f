#include "fake_os.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

TFakeOs FakeOs;

void ResetFakeOs() {
  FakeOs.Input.clear();
  FakeOs.Chunks.clear();
  FakeOs.NextChunk = 0;
  FakeOs.InputPos = 0;
  FakeOs.ErrorAtEnd = 0;
  FakeOs.EndOfTextDelivered = false;
  FakeOs.Reads = 0;
  FakeOs.Output.clear();
  FakeOs.WriteSizes.clear();
  FakeOs.OutputCloses = 0;
}

std::string Printable(const std::string& Text) {
  constexpr std::size_t kShown = 600;
  std::string Out;
  for (std::size_t I = 0; I < Text.size() && I < kShown; ++I) {
    unsigned char C = static_cast<unsigned char>(Text[I]);
    if (C >= 32 && C < 127 && C != '\\') {
      Out += static_cast<char>(C);
    } else {
      char Hex[8];
      std::snprintf(Hex, sizeof Hex, "\\x%02x", C);
      Out += Hex;
    }
  }
  if (Text.size() > kShown) Out += "... (" + std::to_string(Text.size()) + " bytes)";
  return Out;
}

void FuzzFail(const char* What, const std::string& Expected, const std::string& Got) {
  std::fprintf(stderr, "\nFUZZ FAILURE: %s\n  expected: \"%s\"\n  got:      \"%s\"\n", What,
               Printable(Expected).c_str(), Printable(Got).c_str());
  std::abort();
}

namespace {

[[noreturn]] void Misuse(const char* What) {
  std::fprintf(stderr, "\nFUZZ FAILURE: the os layer was misused: %s\n", What);
  std::abort();
}

}  // namespace

namespace os {

void PrepareProcess() {}

// Only standard error is there, for a failure report should one come.
THandle GetStdHandle(TStdStream Stream) { return Stream == TStdStream::Error ? 2 : kNoHandle; }

bool IsCharDevice(THandle) { return false; }

bool IsExistingFile(const char*) { return true; }

// The fake input is never standard input.
TError OpenForReading(const char*, THandle& Handle, bool& ThroughStandardInput) {
  Handle = kFakeInput;
  ThroughStandardInput = false;
  return 0;
}

// Only the driver checks an input before its open and opens "output.txt"
// ahead, and the targets run the text files without it.
TError CheckBeforeReading(const char*, bool&) { Misuse("a check of the input by the driver"); }
TError OpenExistingForWriting(const char*, THandle&) { Misuse("an open ahead by the driver"); }

TError CreateForWriting(const char*, THandle& Handle) {
  Handle = kFakeOutput;
  return 0;
}

TError Read(THandle Handle, void* Buffer, std::size_t Size, std::size_t& Got) {
  Got = 0;
  if (Handle != kFakeInput) Misuse("read from a handle that is not the input file");
  if (Size != 128) Misuse("a read request that is not 128 bytes");
  if (FakeOs.EndOfTextDelivered) Misuse("a read after byte 26 was handed out");
  ++FakeOs.Reads;
  std::size_t Left = FakeOs.Input.size() - FakeOs.InputPos;
  if (Left == 0) return FakeOs.ErrorAtEnd;
  std::size_t Chunk = Size;
  if (!FakeOs.Chunks.empty()) {
    Chunk = FakeOs.Chunks[FakeOs.NextChunk];
    FakeOs.NextChunk = (FakeOs.NextChunk + 1) % FakeOs.Chunks.size();
  }
  std::size_t N = Chunk < Size ? Chunk : Size;
  if (N > Left) N = Left;
  const char* From = FakeOs.Input.data() + FakeOs.InputPos;
  std::memcpy(Buffer, From, N);
  if (std::memchr(From, 26, N) != nullptr) FakeOs.EndOfTextDelivered = true;
  FakeOs.InputPos += N;
  Got = N;
  return 0;
}

TError Write(THandle Handle, const void* Buffer, std::size_t Size) {
  if (Handle == 2) {
    std::fwrite(Buffer, 1, Size, stderr);
    return 0;
  }
  if (Handle != kFakeOutput) Misuse("write to a handle that is not the output file");
  if (FakeOs.OutputCloses != 0) Misuse("write after close");
  FakeOs.Output.append(static_cast<const char*>(Buffer), Size);
  FakeOs.WriteSizes.push_back(Size);
  return 0;
}

TError Close(THandle Handle) {
  if (Handle == kFakeOutput) ++FakeOs.OutputCloses;
  return 0;
}

void GetModuleName(char* Name, std::size_t Size) { std::snprintf(Name, Size, "numtail_fuzz"); }

void ToOemCharset(char*) {}

void EndProcess(int Status) {
  std::fprintf(stderr, "\nFUZZ FAILURE: the run ended with status %d\n", Status);
  std::abort();
}

}  // namespace os
