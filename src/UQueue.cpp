#include "UQueue.h"

#include "node_store.h"

void InitQueue(TQueue& Q) { Q.Head = nullptr; }

bool IsEmpty(const TQueue& Q) { return Q.Head == nullptr; }

void Enqueue(TQueue& Q, std::string_view W) {
  PNode Node = NewNode();
  Node->Data = KeepWord(W);
  Node->Next = nullptr;
  if (Q.Head == nullptr)
    Q.Head = Node;
  else
    Q.Tail->Next = Node;
  Q.Tail = Node;
}

void Dequeue(TQueue& Q, std::string& W) {
  if (Q.Head == nullptr) return;
  W.assign(HeadWord(Q).Text);
  DropHead(Q);
}

TPaddedLine TakeOver(TQueue&, TLine& Line) { return KeepBytes(Line); }

TPaddedBytes HeadWord(const TQueue& Q) { return WordBytes(Q.Head->Data); }

void DropHead(TQueue& Q) {
  PNode Node = Q.Head;
  Q.Head = Node->Next;
  ReleaseNode();
}
