// The word queue: first in, first out, on a singly linked list. The queue
// owns its nodes and the bytes of their words, which live in a store of
// UQueue.cpp's, one for the program: nodes cut in order from large blocks,
// and one buffer of bytes, which holds the line the words were cut from,
// handed over whole so that its words need no copy, and behind it copies of
// words from anywhere else. Words live for one line only, so once no node
// is in use the store is used again from its start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "line_buffer.h"
#include "padded_bytes.h"

// Where a word lies in the store's bytes, in eight bytes, so that a node
// is two words of a 64-bit machine: the start in the low 48 bits and the
// length in the high 16. A word too long for that, or one that starts
// further out, has its start and length in a table of the store's, and its
// place holds its row there.
struct TWordPlace {
  std::uint64_t Packed;
};

struct TNode;
using PNode = TNode*;

struct TNode {
  TWordPlace Data;  // where the node's word lies in the queue's store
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
// Appends W at the tail. A W that lies in the line handed to the store is
// the queue's own already and is queued where it lies; any other is copied.
void Enqueue(TQueue& Q, std::string_view W);
// Takes the head word out into W; on an empty queue W keeps its value.
void Dequeue(TQueue& Q, std::string& W);

// Hands the bytes of Line to the queue's store, so that the words queued
// from them need no copy, and leaves Line empty; gives the view of them in
// the store, where the padding follows them. Only while no word is queued:
// the store holds one line at a time. The view holds while words are
// queued, up to the next HandLineToQueue or an Enqueue of a word from
// anywhere else.
TPaddedLine HandLineToQueue(TLine& Line);

// Dequeue's two steps without the copy, for a queue that is not empty:
// HeadWord views the head word where it lies in the store, until its node
// is released; DropHead releases the head node.
TPaddedBytes HeadWord(const TQueue& Q);
void DropHead(TQueue& Q);
