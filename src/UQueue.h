// The word queue: first in, first out, on a singly linked list. The queue
// owns its nodes; Enqueue makes one, Dequeue releases it.
//
// A node and the bytes of its word are one allocation: the bytes lie right
// behind the node. Released nodes of small words are kept on free lists, one
// for each allocation size, and the next Enqueue of a word that fits takes
// one from there, so a long run of lines allocates only as many nodes as its
// longest line needs at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct TNode;
using PNode = TNode*;

// A queued word. Its bytes follow the node that holds it (see WordOf). Mark
// is one bit that the user of the queue keeps with the word, so that what it
// found out about the word when it queued it need not be found out again.
struct TWord {
  std::size_t Size : 63;
  std::size_t Mark : 1;
};

struct TNode {
  TWord Data;  // the node's own copy of the word
  PNode Next;  // nullptr in the last node
};

struct TQueue {
  PNode Head;  // nullptr exactly when the queue is empty
  PNode Tail;  // the node that entered last; stale once the queue runs empty
};

// The word a node holds.
inline std::string_view WordOf(const TNode& Node) {
  return {reinterpret_cast<const char*>(&Node + 1), Node.Data.Size};
}

// Puts a released node on its free list.
void ReleaseNode(PNode Node);

// Makes Q empty without releasing anything: call it only on a queue that is
// empty or has never been used.
inline void InitQueue(TQueue& Q) { Q.Head = nullptr; }
inline bool IsEmpty(const TQueue& Q) { return Q.Head == nullptr; }
// Appends a copy of W at the tail, with the given mark.
void Enqueue(TQueue& Q, std::string_view W, bool Mark = false);
// Takes the head word out into W; on an empty queue W keeps its value.
void Dequeue(TQueue& Q, std::string& W);

// The same steps without copying the word out, for a queue that is not
// empty: Discard releases the head node as Dequeue would; Requeue moves the
// head node to the tail, as a Dequeue followed by an Enqueue of the same
// word would.
inline void Discard(TQueue& Q) {
  PNode Node = Q.Head;
  Q.Head = Node->Next;
  ReleaseNode(Node);
}
inline void Requeue(TQueue& Q) {
  PNode Node = Q.Head;
  if (Node == Q.Tail) return;
  Q.Head = Node->Next;
  Node->Next = nullptr;
  Q.Tail->Next = Node;
  Q.Tail = Node;
}
