#include "UQueue.h"

#include <gtest/gtest.h>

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

}  // namespace
