// Unit tests of the word queue and its store: the order of words, copies
// and words in place, the store's reuse, long lines and long words.
#include "UQueue.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "unit_helpers.h"

namespace {

std::string_view Between(const char* Begin, const char* End) {
  return {Begin, static_cast<std::size_t>(End - Begin)};
}

std::vector<std::string> Drain(TQueue& Q) {
  std::vector<std::string> Out;
  std::string W;
  while (!IsEmpty(Q)) {
    Dequeue(Q, W);
    Out.push_back(W);
  }
  return Out;
}

TEST(Queue, WordsLeaveInTheOrderTheyEnteredIncludingPutBackOnes) {
  TQueue Q{};
  InitQueue(Q);
  for (const char* W : {"a", "", "1", "b"}) Enqueue(Q, W);
  std::string W;
  Dequeue(Q, W);
  EXPECT_EQ(W, "a");
  Enqueue(Q, W);  // put back: behind everything still queued
  Dequeue(Q, W);
  EXPECT_EQ(W, "");
  Enqueue(Q, W);
  EXPECT_EQ(Drain(Q), (std::vector<std::string>{"1", "b", "a", ""}));
}

TEST(Queue, DequeueOnEmptyQueueLeavesTheWordAlone) {
  TQueue Q{};
  InitQueue(Q);
  std::string W = "kept";
  Dequeue(Q, W);
  EXPECT_EQ(W, "kept");
  EXPECT_TRUE(IsEmpty(Q));
}

TEST(Queue, RunningEmptyAndRefillingIgnoresTheStaleTail) {
  TQueue Q{};
  InitQueue(Q);
  std::string W;
  Enqueue(Q, "x");
  Dequeue(Q, W);
  ASSERT_TRUE(IsEmpty(Q));
  // The driver resets the queue before every line, as here.
  InitQueue(Q);
  Enqueue(Q, "y");
  EXPECT_EQ(Q.Head, Q.Tail);
  Enqueue(Q, "z");
  EXPECT_EQ(Drain(Q), (std::vector<std::string>{"y", "z"}));
}

TEST(Queue, QueuedWordsAreCopiesOfTheirOwn) {
  TQueue Q{};
  InitQueue(Q);
  std::string W = "long enough to live on the heap, not in a small buffer";
  Enqueue(Q, W);
  Enqueue(Q, W);
  W[0] = 'L';
  std::string Out;
  Dequeue(Q, Out);
  EXPECT_EQ(Out[0], 'l');
  Out[1] = 'O';
  Dequeue(Q, W);
  EXPECT_EQ(W, "long enough to live on the heap, not in a small buffer");
}

// Once the queue has run empty nothing of its store is in use, and it is
// used again from its start: the same node and the same bytes for the next
// word, so a run of lines holds only what its longest line needed.
TEST(Queue, RunningEmptyUsesTheStoreAgainFromItsStart) {
  TQueue Q{};
  InitQueue(Q);
  std::string W;
  Enqueue(Q, "some word");
  Enqueue(Q, "another");
  const PNode FirstNode = Q.Head;
  const char* FirstBytes = HeadWord(Q).Text.data();
  Dequeue(Q, W);
  Dequeue(Q, W);
  for (int Round = 0; Round < 3; ++Round) {
    InitQueue(Q);
    Enqueue(Q, "some word");
    EXPECT_EQ(Q.Head, FirstNode) << "round " << Round;
    EXPECT_EQ(HeadWord(Q).Text.data(), FirstBytes) << "round " << Round;
    Dequeue(Q, W);
    EXPECT_EQ(W, "some word");
  }
}

// Words of every size class, enough of them to fill many storage blocks,
// with words above the block limit and words too long for a packed place
// among them. Words leave while others
// stay queued, down to a single one at first, so storage still in use must
// not be reused; then the queue runs empty and is filled again from reused
// storage.
TEST(Queue, ManyWordsOfAllSizesSurviveRefillsAndReuse) {
  std::vector<std::string> Words;
  for (std::size_t I = 0; I < 20000; ++I) {
    const std::size_t Size = I % 97 == 96 ? (I % 2 == 0 ? 5000 : 70000) + I % 7 : I % 41;
    Words.push_back(std::string(Size, static_cast<char>('a' + I % 26)));
  }
  for (int Round = 0; Round < 2; ++Round) {
    TQueue Q{};
    InitQueue(Q);
    std::vector<std::string> Out;
    std::string W;
    for (std::size_t I = 0; I < Words.size(); ++I) {
      Enqueue(Q, Words[I]);
      for (int Leaving = 0; Leaving < 2 && I % 3 == 2; ++Leaving) {
        Dequeue(Q, W);
        Out.push_back(W);
      }
    }
    for (const std::string& Rest : Drain(Q)) Out.push_back(Rest);
    ASSERT_EQ(Out, Words) << "round " << Round;
  }
}

// A line of more words than a block of nodes holds: the links between the
// blocks, words put back at the tail from one block into another, and a
// refill that uses the blocks again.
TEST(Queue, WordsOverManyNodeBlocksKeepTheirOrder) {
  std::string Line;
  std::vector<std::string> Words;
  for (int I = 0; I < 300000; ++I) {
    Words.push_back(std::to_string(I));
    Line += Words.back() + ' ';
  }
  for (int Round = 0; Round < 2; ++Round) {
    TQueue Q{};
    InitQueue(Q);
    TLine Copy = LineOf(Line);
    const char* Kept = HandLineToQueue(Copy).Begin;
    for (const std::string& W : Words) {
      Enqueue(Q, {Kept, W.size()});
      Kept += W.size() + 1;
    }
    std::vector<std::string> Tail;
    for (std::size_t I = 0; I < Words.size(); ++I) {
      ASSERT_EQ(HeadWord(Q).Text, Words[I]) << "word " << I;
      if (I % 3 == 0) {
        Enqueue(Q, HeadWord(Q).Text);
        Tail.push_back(Words[I]);
      }
      DropHead(Q);
    }
    ASSERT_EQ(Drain(Q), Tail) << "round " << Round;
  }
}

// The steps that work on the head node in place against a model queue of
// strings: HeadWord is the word Dequeue would give and DropHead releases it,
// also when the head word is queued again from where it lies, on a queue of
// one word too (head and tail the same node). Each round hands the store a
// line with the queue empty, as the pass does, queues the line's words from
// where they lie and copied words among them, over node blocks and rewinds;
// the bytes behind every head word may be read as its padding promises.
TEST(Queue, WorkingOnTheHeadInPlaceMatchesDequeueAndEnqueue) {
  std::mt19937 Rng(11);
  std::deque<std::string> Model;
  TQueue Q{};
  char Padding[kPadding];
  const auto Word = [&Rng](int Step) {
    const unsigned Kind = Rng() % 500;
    const std::size_t Size = Kind == 0 ? 70000 : Kind < 10 ? 4000 + Rng() % 2000 : Rng() % 20;
    return std::string(Size, static_cast<char>('a' + Step % 26));
  };
  for (int Round = 0; Round < 300; ++Round) {
    InitQueue(Q);
    std::string Text;
    std::vector<std::pair<std::size_t, std::size_t>> Places;
    const int Words = Round % 100 == 99 ? 70000 : static_cast<int>(Rng() % 200);
    for (int I = 0; I < Words; ++I) {
      const std::string W = Word(I);
      Places.emplace_back(Text.size(), W.size());
      Text += W + " ";
    }
    TLine Line = LineOf(Text);
    const TPaddedLine Kept = HandLineToQueue(Line);
    EXPECT_EQ(Line.Size, 0u);
    ASSERT_EQ(Between(Kept.Begin, Kept.End), Text);
    EXPECT_EQ(std::string(Kept.End, kPadding), std::string(kPadding, ' '));
    for (const auto& [At, Size] : Places) {
      Enqueue(Q, {Kept.Begin + At, Size});
      Model.push_back(Text.substr(At, Size));
    }
    for (int Step = 0; !Model.empty(); ++Step) {
      const unsigned Pick = Rng() % 10;
      if (Pick < 2) {
        const std::string W = Word(Step);
        Enqueue(Q, W);
        Model.push_back(W);
        continue;
      }
      ASSERT_FALSE(IsEmpty(Q));
      const TPaddedBytes Head = HeadWord(Q);
      ASSERT_EQ(Head.Text, Model.front()) << "round " << Round << " step " << Step;
      std::memcpy(Padding, Head.Text.data() + Head.Text.size(), kPadding);
      if (Pick < 5) {
        Enqueue(Q, Head.Text);
        Model.push_back(Model.front());
      }
      DropHead(Q);
      Model.pop_front();
      ASSERT_EQ(IsEmpty(Q), Model.empty());
    }
  }
}

// The first word ever queued, an empty one that views no bytes at all, still
// views bytes of the store's own with the padding behind them, as the
// padded copy of a word relies on. (Each test runs in a process of its own,
// so the store is new here.)
TEST(Queue, EvenTheFirstWordEverHasItsPadding) {
  TQueue Q{};
  InitQueue(Q);
  Enqueue(Q, std::string_view{});
  const TPaddedBytes Head = HeadWord(Q);
  ASSERT_NE(Head.Text.data(), nullptr);
  EXPECT_EQ(Head.Text.size(), 0u);
  char Copy[kPadding];
  CopyPadded(Copy, Head);
  DropHead(Q);
  EXPECT_TRUE(IsEmpty(Q));
}

// A long line's buffer goes back once the next line is handed over: the
// buffer the line is left with then is small, not the long one, which the
// queue no longer needs.
TEST(Queue, ALongLinesBufferIsNotKeptForTheLinesAfterIt) {
  TQueue Q{};
  InitQueue(Q);
  TLine Line = LineOf(std::string(200000, 'x'));
  HandLineToQueue(Line);
  ClearLine(Line);
  AppendToLine(Line, "short");
  HandLineToQueue(Line);
  EXPECT_EQ(Line.Size, 0u);
  EXPECT_LE(Line.Capacity, 64u * 1024);
}

// A line that would grow past what a size can count, padding included,
// has run out of memory as surely as one the system refuses: the append
// fails before it sizes a buffer or copies a byte, and the line is as it
// was. Such a line cannot be made, so its size is only claimed here: the
// sum of the two sizes, wrapped, would have asked for a few bytes and then
// copied the whole claimed line into them.
TEST(LineBuffer, AnAppendPastWhatASizeCountsRunsOutOfMemory) {
  TLine Line = LineOf("abc");
  const std::size_t RealSize = Line.Size;
  const std::size_t RealCapacity = Line.Capacity;
  const std::size_t Claimed = SIZE_MAX - kPadding - 4;
  Line.Size = Claimed;
  Line.Capacity = Claimed;
  EXPECT_THROW(AppendToLine(Line, "0123456789"), std::bad_alloc);
  EXPECT_EQ(Line.Size, Claimed);
  EXPECT_EQ(Line.Capacity, Claimed);
  Line.Size = RealSize;
  Line.Capacity = RealCapacity;
  EXPECT_EQ(LineText(Line), "abc");
}

// The queue's own bytes are its own: a line handed over cannot be changed
// through the string it came in, which the next line refills.
TEST(Queue, HandedOverBytesAreTheQueuesOwn) {
  TQueue Q{};
  InitQueue(Q);
  TLine Line = LineOf("first line of words, long enough for the heap");
  const TPaddedLine Kept = HandLineToQueue(Line);
  const std::size_t Size = static_cast<std::size_t>(Kept.End - Kept.Begin);
  Enqueue(Q, Between(Kept.Begin, Kept.Begin + 5));
  Enqueue(Q, Between(Kept.Begin + 6, Kept.Begin + 10));
  ClearLine(Line);
  AppendToLine(Line, std::string(Size, '#'));
  Enqueue(Q, LineText(Line));
  EXPECT_EQ(Drain(Q), (std::vector<std::string>{"first", "line", std::string(Size, '#')}));
}

// A line of more than 4 GiB, handed over as it is: words that start or end
// past the first 2^32 bytes, lying in place or copied behind the line, and
// words too long for a packed place, come out as they went in, the ones in
// place from where they lie. The line's buffer is lazily backed
// (lazy_allocation.cpp) and only the pages that hold the words are written,
// so the test needs a few pages of memory, not 4 GiB, as mincore shows.
TEST(Queue, WordsPastFourGiBOfLineKeepTheirPlaces) {
  constexpr std::size_t kFourGiB = std::size_t{1} << 32;
  constexpr std::size_t kSize = kFourGiB + (std::size_t{1} << 20);
  constexpr std::size_t kCapacity = kSize + (std::size_t{1} << 20);  // room for the copies
  TLine Line{};
  Line.Bytes.reset(new char[kCapacity + kPadding]);
  Line.Size = kSize;
  Line.Capacity = kCapacity;
  char* const Buffer = Line.Bytes.get();
  std::memset(Buffer + kSize, ' ', kPadding);
  struct TPlaced {
    std::size_t At;
    std::string Word;
  };
  const std::string Long(70000, '9');  // longer than a packed length counts
  const TPlaced InPlace[] = {
      {0, "first"},
      {kFourGiB - 2, "12345"},  // across 2^32
      {kFourGiB + 1000, "678"},
      {kFourGiB + 8192, Long},
      {kSize - 2, "42"},  // the line's last bytes, the padding behind them
  };
  for (const TPlaced& P : InPlace) std::memcpy(Buffer + P.At, P.Word.data(), P.Word.size());

  TQueue Q{};
  InitQueue(Q);
  const TPaddedLine Kept = HandLineToQueue(Line);
  ASSERT_EQ(Kept.End - Kept.Begin, static_cast<std::ptrdiff_t>(kSize));
  for (const TPlaced& P : InPlace) Enqueue(Q, {Kept.Begin + P.At, P.Word.size()});
  const std::string Copied[] = {"copied", std::string(70001, 'x')};
  for (const std::string& W : Copied) Enqueue(Q, W);

  for (const TPlaced& P : InPlace) {
    ASSERT_FALSE(IsEmpty(Q));
    EXPECT_EQ(HeadWord(Q).Text.data(), Kept.Begin + P.At) << P.At;
    std::string W;
    Dequeue(Q, W);
    EXPECT_EQ(W, P.Word) << P.At;
  }
  for (const std::string& Want : Copied) {
    ASSERT_FALSE(IsEmpty(Q));
    EXPECT_GE(static_cast<std::size_t>(HeadWord(Q).Text.data() - Kept.Begin), kSize);
    std::string W;
    Dequeue(Q, W);
    EXPECT_EQ(W, Want);
  }
  EXPECT_TRUE(IsEmpty(Q));

  const std::size_t Page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> Resident((kCapacity + kPadding + Page - 1) / Page);
  ASSERT_EQ(mincore(const_cast<char*>(Kept.Begin), kCapacity + kPadding, Resident.data()), 0);
  std::size_t Pages = 0;
  for (unsigned char R : Resident) Pages += R & 1;
  EXPECT_LT(Pages * Page, std::size_t{4} << 20) << "of the line's " << kSize << " bytes";
}

}  // namespace
