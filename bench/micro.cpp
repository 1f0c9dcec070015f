// Where the user time of a pass goes, per MB: the line reader and
// RearrangeLine each on their own, next to the bare 128-byte system calls
// they cannot avoid. Output goes to /dev/null, so the write calls are cheap
// and the figures are mostly user time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "UQueue.h"
#include "os.h"
#include "rearrange.h"
#include "textfile.h"

namespace {

// Lines like those of the mixed benchmark file: words, numbers, a few mixed.
std::vector<std::string> MixedLines(std::size_t Bytes) {
  std::mt19937 Rng(7);
  auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  std::vector<std::string> Lines;
  std::size_t Total = 0;
  while (Total < Bytes) {
    std::string L;
    for (int K = Pick(1, 8); K > 0; --K) {
      bool Digits = Pick(0, 99) < 40;
      for (int N = Pick(1, Digits ? 8 : 9); N > 0; --N)
        L += static_cast<char>(Digits ? '0' + Pick(0, 9) : 'a' + Pick(0, 25));
      if (K > 1) L += ' ';
    }
    Total += L.size() + 1;
    Lines.push_back(std::move(L));
  }
  return Lines;
}

std::string LongLine(std::size_t Bytes) {
  std::string L;
  std::mt19937 Rng(9);
  while (L.size() < Bytes) {
    bool Digits = Rng() % 10 < 3;
    for (unsigned N = 1 + Rng() % 5; N > 0; --N)
      L += static_cast<char>(Digits ? '0' + Rng() % 10 : 'a' + Rng() % 26);
    L += ' ';
  }
  return L;
}

struct TTempFile {
  std::string Path;
  explicit TTempFile(const std::string& Bytes) {
    char Template[] = "/tmp/numtail-micro.XXXXXX";
    int Fd = mkstemp(Template);
    if (Fd < 0 || write(Fd, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size()))
      std::abort();
    close(Fd);
    Path = Template;
  }
  ~TTempFile() { unlink(Path.c_str()); }
};

std::string Joined(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& L : Lines) Text += L + "\n";
  return Text;
}

constexpr std::size_t kTextBytes = 8 << 20;

// The floor of the reader: 128-byte reads of the file and nothing else.
void BM_Read128(benchmark::State& State) {
  TTempFile File(Joined(MixedLines(kTextBytes)));
  char Buffer[kTextBufferSize];
  for (auto _ : State) {
    os::THandle H;
    bool ThroughStandardInput = false;
    if (os::OpenForReading(File.Path.c_str(), H, ThroughStandardInput) != 0) std::abort();
    std::size_t Got = 0;
    do {
      os::Read(H, Buffer, sizeof Buffer, Got);
      benchmark::DoNotOptimize(Buffer);
    } while (Got > 0);
    os::Close(H);
  }
  State.SetBytesProcessed(State.iterations() * kTextBytes);
}
BENCHMARK(BM_Read128)->Unit(benchmark::kMillisecond);

void BM_ReadLine(benchmark::State& State) {
  TTempFile File(Joined(MixedLines(kTextBytes)));
  TPaddedBuffer Line{};
  for (auto _ : State) {
    TTextFile F;
    InitTextFile(F, File.Path.c_str());
    TTextFile NoStandardInput{};
    OpenForReading(F, NoStandardInput);
    while (!AtEndOfText(F)) {
      ReadLine(F, Line);
      benchmark::DoNotOptimize(Line.Bytes.get());
    }
    CloseFile(F);
  }
  if (PendingError() != 0) State.SkipWithError("I/O failed");
  State.SetBytesProcessed(State.iterations() * kTextBytes);
}
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond);

// The floor of the writer: 128-byte writes to /dev/null.
void BM_Write128(benchmark::State& State) {
  char Buffer[kTextBufferSize] = {};
  os::THandle H;
  if (os::CreateForWriting("/dev/null", H) != 0) std::abort();
  for (auto _ : State)
    for (std::size_t Done = 0; Done < kTextBytes; Done += sizeof Buffer)
      os::Write(H, Buffer, sizeof Buffer);
  os::Close(H);
  State.SetBytesProcessed(State.iterations() * kTextBytes);
}
BENCHMARK(BM_Write128)->Unit(benchmark::kMillisecond);

void RunLines(benchmark::State& State, std::vector<std::string> Lines) {
  std::size_t Bytes = 0;
  for (const std::string& L : Lines) Bytes += L.size() + 1;
  TTextFile Out;
  InitTextFile(Out, "/dev/null");
  CreateForWriting(Out);
  TQueue Q;
  TPaddedBuffer Line{};
  for (auto _ : State) {
    for (const std::string& L : Lines) {
      InitQueue(Q);
      // The split consumes the line, as ReadLine's would be.
      ClearBuffer(Line);
      AppendBytes(Line, L);
      RearrangeLine(Line, Q, Out);
      WriteLineEnd(Out);
    }
  }
  CloseFile(Out);
  if (PendingError() != 0) State.SkipWithError("I/O failed");
  State.SetBytesProcessed(State.iterations() * Bytes);
}

void BM_RearrangeMixedLines(benchmark::State& State) { RunLines(State, MixedLines(kTextBytes)); }
BENCHMARK(BM_RearrangeMixedLines)->Unit(benchmark::kMillisecond);

// One line of short words: every word sits in the queue at once.
void BM_RearrangeLongLine(benchmark::State& State) { RunLines(State, {LongLine(kTextBytes)}); }
BENCHMARK(BM_RearrangeLongLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
