// The queue's four operations, on the nodes and words of its store.
#include "UQueue.h"

#include "word_store.h"

void InitQueue(TQueue& Q) { Q.Head = nullptr; }

bool IsEmpty(const TQueue& Q) { return Q.Head == nullptr; }

void Enqueue(TQueue& Q, TPaddedBytes W) {
  PNode Node = NewNode(W);
  Node->Next = nullptr;
  if (Q.Head == nullptr)
    Q.Head = Node;
  else
    Q.Tail->Next = Node;
  Q.Tail = Node;
}

void Dequeue(TQueue& Q, TPaddedBytes& W) {
  if (Q.Head == nullptr) return;
  PNode Head = Q.Head;
  W = WordOf(*Head);
  Q.Head = Head->Next;
  ReleaseNode(Head);
}

TPaddedBytes HandLineToQueue(TPaddedBuffer& Line) { return HandLineToStore(Line); }
