// The word queue: first in, first out, on a singly linked list. The queue
// owns its nodes; Enqueue makes one, Dequeue releases it.
#pragma once

#include <string>
#include <string_view>

struct TNode;
using PNode = TNode*;

struct TQueue {
  PNode Head;  // nullptr exactly when the queue is empty
  PNode Tail;  // the node that entered last; stale once the queue runs empty
};

// Makes Q empty without releasing anything: call it only on a queue that is
// empty or has never been used.
void InitQueue(TQueue& Q);
bool IsEmpty(const TQueue& Q);
// Appends a copy of W at the tail.
void Enqueue(TQueue& Q, std::string_view W);
// Enqueue for a W whose bytes are padded (see short_copy.h).
void EnqueuePadded(TQueue& Q, std::string_view W);
// Takes the head word out into W; on an empty queue W keeps its value.
void Dequeue(TQueue& Q, std::string& W);

// The same steps without copying the word out, for a queue that is not
// empty. HeadWord views the head word, whose bytes are padded (see
// short_copy.h), until its node is released; DropHead releases the head node
// as Dequeue would; MoveHeadToTail puts the head word back at the tail, as a
// Dequeue followed by an Enqueue of the same word would, by moving its node.
std::string_view HeadWord(const TQueue& Q);
void DropHead(TQueue& Q);
void MoveHeadToTail(TQueue& Q);
