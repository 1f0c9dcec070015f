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

std::vector<std::string> Drain(TQueue& Q) {
  std::vector<std::string> Out;
  TPaddedBytes W;
  while (!IsEmpty(Q)) {
    Dequeue(Q, W);
    Out.emplace_back(TextOf(W));
  }
  return Out;
}

// A word taken out is put back from where Dequeue shows it, in the store,
// also the last one, with the queue empty in between.
TEST(Queue, WordsLeaveInTheOrderTheyEnteredIncludingPutBackOnes) {
  TQueue Q{};
  InitQueue(Q);
  for (const char* W : {"a", "", "1", "b"}) Enqueue(Q, Padded(W));
  TPaddedBytes W;
  Dequeue(Q, W);
  EXPECT_EQ(TextOf(W), "a");
  Enqueue(Q, W);  // put back: behind everything still queued
  Dequeue(Q, W);
  EXPECT_EQ(TextOf(W), "");
  Enqueue(Q, W);
  EXPECT_EQ(Drain(Q), (std::vector<std::string>{"1", "b", "a", ""}));
  InitQueue(Q);
  Enqueue(Q, Padded("alone"));
  Dequeue(Q, W);
  ASSERT_TRUE(IsEmpty(Q));
  Enqueue(Q, W);
  EXPECT_EQ(Drain(Q), (std::vector<std::string>{"alone"}));
}

TEST(Queue, DequeueOnEmptyQueueLeavesTheWordAlone) {
  TQueue Q{};
  InitQueue(Q);
  const TPaddedBytes Kept = Padded("kept");
  TPaddedBytes W = Kept;
  Dequeue(Q, W);
  EXPECT_EQ(TextOf(W), "kept");
  EXPECT_EQ(W.Begin, Kept.Begin);
  EXPECT_TRUE(IsEmpty(Q));
}

TEST(Queue, RunningEmptyAndRefillingIgnoresTheStaleTail) {
  TQueue Q{};
  InitQueue(Q);
  TPaddedBytes W;
  Enqueue(Q, Padded("x"));
  Dequeue(Q, W);
  ASSERT_TRUE(IsEmpty(Q));
  // The driver resets the queue before every line, as here.
  InitQueue(Q);
  Enqueue(Q, Padded("y"));
  EXPECT_EQ(Q.Head, Q.Tail);
  Enqueue(Q, Padded("z"));
  EXPECT_EQ(Drain(Q), (std::vector<std::string>{"y", "z"}));
}

// A word from anywhere else is copied: a change to its bytes later does not
// reach the queue. (What Dequeue gives cannot be changed: it views the
// store's own bytes.)
TEST(Queue, QueuedWordsAreCopiesOfTheirOwn) {
  TQueue Q{};
  InitQueue(Q);
  std::string W = "long enough to live on the heap, not in a small buffer";
  const std::size_t Size = W.size();
  W += std::string(kPadding, '#');
  Enqueue(Q, {W.data(), W.data() + Size});
  Enqueue(Q, {W.data(), W.data() + Size});
  W[0] = 'L';
  TPaddedBytes Out;
  Dequeue(Q, Out);
  EXPECT_EQ(Out.Begin[0], 'l');
  W[1] = 'O';
  Dequeue(Q, Out);
  EXPECT_EQ(TextOf(Out), "long enough to live on the heap, not in a small buffer");
}

// Once the queue has run empty nothing of its store is in use, and it is
// used again from its start: the same node and the same bytes for the next
// word, so a run of lines holds only what its longest line needed.
TEST(Queue, RunningEmptyUsesTheStoreAgainFromItsStart) {
  TQueue Q{};
  InitQueue(Q);
  TPaddedBytes W;
  Enqueue(Q, Padded("some word"));
  Enqueue(Q, Padded("another"));
  const PNode FirstNode = Q.Head;
  Dequeue(Q, W);
  const char* FirstBytes = W.Begin;
  Dequeue(Q, W);
  for (int Round = 0; Round < 3; ++Round) {
    InitQueue(Q);
    Enqueue(Q, Padded("some word"));
    EXPECT_EQ(Q.Head, FirstNode) << "round " << Round;
    Dequeue(Q, W);
    EXPECT_EQ(W.Begin, FirstBytes) << "round " << Round;
    EXPECT_EQ(TextOf(W), "some word");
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
    TPaddedBytes W;
    for (std::size_t I = 0; I < Words.size(); ++I) {
      Enqueue(Q, Padded(Words[I]));
      for (int Leaving = 0; Leaving < 2 && I % 3 == 2; ++Leaving) {
        Dequeue(Q, W);
        Out.emplace_back(TextOf(W));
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
    TPaddedBuffer Copy = LineOf(Line);
    const char* Kept = HandLineToQueue(Copy).Begin;
    for (const std::string& W : Words) {
      Enqueue(Q, {Kept, Kept + W.size()});
      Kept += W.size() + 1;
    }
    std::vector<std::string> Tail;
    TPaddedBytes W;
    for (std::size_t I = 0; I < Words.size(); ++I) {
      Dequeue(Q, W);
      ASSERT_EQ(TextOf(W), Words[I]) << "word " << I;
      if (I % 3 == 0) {
        Enqueue(Q, W);
        Tail.push_back(Words[I]);
      }
    }
    ASSERT_EQ(Drain(Q), Tail) << "round " << Round;
  }
}

// Dequeue and Enqueue against a model queue of strings: the word Dequeue
// shows stays whole until the next operation, also when it is queued again
// from where it lies, on a queue of one word too (the queue empty in
// between, the store about to start again). Each round hands the store a
// line with the queue empty, as the pass does, queues the line's words from
// where they lie and copied words among them, over node blocks and the
// store's new starts; the bytes behind every word taken out may be read as
// its padding promises.
TEST(Queue, DequeueAndPutBackMatchAModelQueue) {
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
    TPaddedBuffer Line = LineOf(Text);
    const TPaddedBytes Kept = HandLineToQueue(Line);
    EXPECT_EQ(Line.Size, 0u);
    ASSERT_EQ(TextOf(Kept), Text);
    EXPECT_EQ(std::string(Kept.End, kPadding), std::string(kPadding, ' '));
    for (const auto& [At, Size] : Places) {
      Enqueue(Q, {Kept.Begin + At, Kept.Begin + At + Size});
      Model.push_back(Text.substr(At, Size));
    }
    for (int Step = 0; !Model.empty(); ++Step) {
      const unsigned Pick = Rng() % 10;
      if (Pick < 2) {
        const std::string W = Word(Step);
        Enqueue(Q, Padded(W));
        Model.push_back(W);
        continue;
      }
      ASSERT_FALSE(IsEmpty(Q));
      TPaddedBytes Head;
      Dequeue(Q, Head);
      ASSERT_EQ(TextOf(Head), Model.front()) << "round " << Round << " step " << Step;
      std::memcpy(Padding, Head.End, kPadding);
      if (Pick < 5) {
        Enqueue(Q, Head);
        Model.push_back(Model.front());
      }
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
  Enqueue(Q, TPaddedBytes{});
  TPaddedBytes Head;
  Dequeue(Q, Head);
  ASSERT_NE(Head.Begin, nullptr);
  EXPECT_EQ(Head.End, Head.Begin);
  char Copy[kPadding];
  CopyPadded(Copy, Head);
  EXPECT_TRUE(IsEmpty(Q));
}

// A long line's buffer goes back once the next line is handed over: the
// buffer the line is left with then is small, not the long one, which the
// queue no longer needs.
TEST(Queue, ALongLinesBufferIsNotKeptForTheLinesAfterIt) {
  TQueue Q{};
  InitQueue(Q);
  TPaddedBuffer Line = LineOf(std::string(200000, 'x'));
  HandLineToQueue(Line);
  ClearBuffer(Line);
  AppendBytes(Line, "short");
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
TEST(PaddedBuffer, AnAppendPastWhatASizeCountsRunsOutOfMemory) {
  TPaddedBuffer Line = LineOf("abc");
  const std::size_t RealSize = Line.Size;
  const std::size_t RealCapacity = Line.Capacity;
  const std::size_t Claimed = SIZE_MAX - kPadding - 4;
  Line.Size = Claimed;
  Line.Capacity = Claimed;
  EXPECT_THROW(AppendBytes(Line, "0123456789"), std::bad_alloc);
  EXPECT_EQ(Line.Size, Claimed);
  EXPECT_EQ(Line.Capacity, Claimed);
  Line.Size = RealSize;
  Line.Capacity = RealCapacity;
  EXPECT_EQ(TextOf(BytesOf(Line)), "abc");
}

// The queue's own bytes are its own: a line handed over cannot be changed
// through the string it came in, which the next line refills.
TEST(Queue, HandedOverBytesAreTheQueuesOwn) {
  TQueue Q{};
  InitQueue(Q);
  TPaddedBuffer Line = LineOf("first line of words, long enough for the heap");
  const TPaddedBytes Kept = HandLineToQueue(Line);
  const std::size_t Size = static_cast<std::size_t>(Kept.End - Kept.Begin);
  Enqueue(Q, {Kept.Begin, Kept.Begin + 5});
  Enqueue(Q, {Kept.Begin + 6, Kept.Begin + 10});
  ClearBuffer(Line);
  AppendBytes(Line, std::string(Size, '#'));
  Enqueue(Q, BytesOf(Line));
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
  TPaddedBuffer Line{};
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
  const TPaddedBytes Kept = HandLineToQueue(Line);
  const char* const Begin = Kept.Begin;
  ASSERT_EQ(static_cast<std::size_t>(Kept.End - Begin), kSize);
  for (const TPlaced& P : InPlace) Enqueue(Q, {Begin + P.At, Begin + P.At + P.Word.size()});
  const std::string Copied[] = {"copied", std::string(70001, 'x')};
  for (const std::string& W : Copied) Enqueue(Q, Padded(W));

  TPaddedBytes W;
  for (const TPlaced& P : InPlace) {
    ASSERT_FALSE(IsEmpty(Q));
    Dequeue(Q, W);
    EXPECT_EQ(W.Begin, Begin + P.At) << P.At;
    EXPECT_EQ(TextOf(W), P.Word) << P.At;
  }
  for (const std::string& Want : Copied) {
    ASSERT_FALSE(IsEmpty(Q));
    Dequeue(Q, W);
    EXPECT_GE(static_cast<std::size_t>(W.Begin - Begin), kSize);
    EXPECT_EQ(TextOf(W), Want);
  }
  EXPECT_TRUE(IsEmpty(Q));

  const std::size_t Page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> Resident((kCapacity + kPadding + Page - 1) / Page);
  ASSERT_EQ(mincore(const_cast<char*>(Begin), kCapacity + kPadding, Resident.data()), 0);
  std::size_t Pages = 0;
  for (unsigned char R : Resident) Pages += R & 1;
  EXPECT_LT(Pages * Page, std::size_t{4} << 20) << "of the line's " << kSize << " bytes";
}

}  // namespace
