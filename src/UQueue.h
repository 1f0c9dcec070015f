// The word queue: first in, first out, on a singly linked list. The queue
// owns its nodes and the bytes of their words, which live in a store of its
// own, one for the program. The line a pass cuts its words from is handed
// to the queue whole, so that its words are queued where they lie, with no
// copy; a word from anywhere else is copied behind it.
#pragma once

#include <cstdint>

#include "padded_bytes.h"

// Where the node's word lies in the queue's store, packed into eight bytes
// (UQueue.cpp, which alone packs and reads it, tells how and why).
struct TWordPlace {
  std::uint64_t Packed;
};

struct TNode;
using PNode = TNode*;

struct TNode {
  TWordPlace Data;  // where the node's word lies in the queue's store
  PNode Next;       // the following node; nullptr in the last
};

struct TQueue {
  PNode Head;  // nullptr exactly when the queue is empty
  PNode Tail;  // the node that entered last; stale once the queue runs empty
};

// Makes Q empty without releasing anything: call it only on a queue that is
// empty or has never been used.
void InitQueue(TQueue& Q);
bool IsEmpty(const TQueue& Q);
// Appends W at the tail. A W that lies in the store (in the line handed to
// it, or a word Dequeue gave) is the queue's own already and is queued where
// it lies; any other is copied, and the room behind it is not read.
void Enqueue(TQueue& Q, TPaddedBytes W);
// Takes the head word out: W views it in the store, the room behind it
// included, until the next operation on the queue. On an empty queue W
// keeps its value.
void Dequeue(TQueue& Q, TPaddedBytes& W);

// Hands the bytes of Line to the queue's store, so that the words queued
// from them need no copy, and leaves Line empty; gives the view of them in
// the store. Only while no word is queued: the store holds one line at a
// time. The view holds while words are queued, up to the next
// HandLineToQueue or an Enqueue of a word from anywhere else.
TPaddedBytes HandLineToQueue(TPaddedBuffer& Line);
