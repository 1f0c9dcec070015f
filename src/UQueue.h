// The word queue: first in, first out, on a singly linked list. The queue
// owns its nodes; Enqueue allocates one, Dequeue releases it.
#pragma once

#include <string>

struct TNode;
using PNode = TNode*;

struct TNode {
  std::string Data;  // the node's own copy of the word
  PNode Next;        // nullptr in the last node
};

struct TQueue {
  PNode Head;  // nullptr exactly when the queue is empty
  PNode Tail;  // the node that entered last; stale once the queue runs empty
};

// Makes Q empty without releasing anything: call it only on a queue that is
// empty or has never been used.
void InitQueue(TQueue& Q);
bool IsEmpty(const TQueue& Q);
// Appends a copy of W at the tail.
void Enqueue(TQueue& Q, const std::string& W);
// Takes the head word out into W; on an empty queue W keeps its value.
void Dequeue(TQueue& Q, std::string& W);
