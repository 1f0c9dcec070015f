#include "UQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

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

// Words of every size class, enough of them to fill many storage blocks,
// with words above the block limit among them. Words leave while others
// stay queued, down to a single one at first, so storage still in use must
// not be reused; then the queue runs empty and is filled again from reused
// storage.
TEST(Queue, ManyWordsOfAllSizesSurviveRefillsAndReuse) {
  std::vector<std::string> Words;
  for (std::size_t I = 0; I < 20000; ++I) {
    const std::size_t Size = I % 97 == 96 ? 5000 + I % 7 : I % 41;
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

// The steps that work on the head node in place against a model queue of
// strings: HeadWord is the word Dequeue would give, DropHead releases it,
// MoveHeadToTail is a Dequeue followed by an Enqueue of the same word, also
// on a queue of one word (head and tail the same node). Words of all sizes,
// padded ones and words above the block limit among them, over many blocks
// and refills.
TEST(Queue, WorkingOnTheHeadInPlaceMatchesDequeueAndEnqueue) {
  std::mt19937 Rng(11);
  std::deque<std::string> Model;
  TQueue Q{};
  InitQueue(Q);
  std::string Padded;
  for (int Step = 0; Step < 200000; ++Step) {
    const unsigned Pick = Rng() % 10;
    if (Model.empty() || Pick < 4) {
      const std::size_t Size = Rng() % 50 == 0 ? 4000 + Rng() % 2000 : Rng() % 20;
      std::string W(Size, static_cast<char>('a' + Step % 26));
      if (Pick % 2 == 0) {
        Enqueue(Q, W);
      } else {
        // Padded as RearrangeLine pads a line: readable well past the word.
        Padded = W + std::string(32, ' ');
        EnqueuePadded(Q, std::string_view(Padded.data(), Size));
      }
      Model.push_back(W);
      continue;
    }
    ASSERT_FALSE(IsEmpty(Q));
    ASSERT_EQ(HeadWord(Q), Model.front()) << "step " << Step;
    if (Pick < 7) {
      MoveHeadToTail(Q);
      Model.push_back(Model.front());
    } else {
      DropHead(Q);
    }
    Model.pop_front();
    ASSERT_EQ(IsEmpty(Q), Model.empty());
    if (Model.empty()) InitQueue(Q);
  }
  std::vector<std::string> Rest(Model.begin(), Model.end());
  EXPECT_EQ(Drain(Q), Rest);
}

}  // namespace
