// The word queue: first in, first out, on a singly linked list. The queue
// owns its nodes and the bytes of their words; node_store.h says where they
// are kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "padded_bytes.h"

// Where a word lies in the queue's store of bytes, in eight bytes, so that
// a node is two words of a 64-bit machine: the start in the low 48 bits
// and the length in the high 16. A word too long for that, or one that
// starts further out, has its start and length in a table of the store's,
// and its place holds its row there.
struct TWordPlace {
  std::uint64_t Packed;
};

struct TNode;
using PNode = TNode*;

struct TNode {
  TWordPlace Data;  // the node's own copy of its word
  PNode Next;       // the following node; nullptr in the last
};
// A line of one-digit numbers takes a node for every two bytes.
static_assert(sizeof(TNode) <= 16);

struct TQueue {
  PNode Head;  // nullptr exactly when the queue is empty
  PNode Tail;  // the node that entered last; stale once the queue runs empty
};

// Makes Q empty without releasing anything: call it only on a queue that is
// empty or has never been used.
void InitQueue(TQueue& Q);
bool IsEmpty(const TQueue& Q);
// Appends a copy of W at the tail. A W that lies in bytes handed over by
// TakeOver is already the queue's own and is not copied again.
void Enqueue(TQueue& Q, std::string_view W);
// Takes the head word out into W; on an empty queue W keeps its value.
void Dequeue(TQueue& Q, std::string& W);

// Hands the bytes of Line over to the queue, which keeps them as its own,
// and leaves Line empty; gives the view of them in the queue's keeping,
// where they are still followed by the padding. The view holds while
// words are queued, up to the next TakeOver or an Enqueue of a word from
// anywhere else.
TPaddedLine TakeOver(TQueue& Q, TLine& Line);

// Dequeue's steps without copying the word out, for a queue that is not
// empty: HeadWord views the head word until its node is released, and
// DropHead releases the head node.
TPaddedBytes HeadWord(const TQueue& Q);
void DropHead(TQueue& Q);
