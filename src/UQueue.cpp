#include "UQueue.h"

#include <utility>

void InitQueue(TQueue& Q) { Q.Head = nullptr; }

bool IsEmpty(const TQueue& Q) { return Q.Head == nullptr; }

void Enqueue(TQueue& Q, const std::string& W) {
  PNode Node = new TNode{W, nullptr};
  if (Q.Head == nullptr)
    Q.Head = Node;
  else
    Q.Tail->Next = Node;
  Q.Tail = Node;
}

void Dequeue(TQueue& Q, std::string& W) {
  PNode Node = Q.Head;
  if (Node == nullptr) return;
  // The node is released right after, so its word can move rather than copy.
  W = std::move(Node->Data);
  Q.Head = Node->Next;
  delete Node;
}
