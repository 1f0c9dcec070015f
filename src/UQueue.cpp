#include "UQueue.h"

#include <new>

struct TNodeBlock {
  TNodeBlock* Next;  // the block made after this one
};

TNodeStore NodeStore;

namespace {

// Large enough that the blocks cost next to nothing to make and link, small
// enough that a run of short lines holds one block and no more.
constexpr std::size_t kBlockSize = 64 * 1024;

char* BlockStart(TNodeBlock* Block) { return reinterpret_cast<char*>(Block + 1); }

void UseBlock(TNodeBlock* Block) {
  NodeStore.Current = Block;
  NodeStore.Next = BlockStart(Block);
  NodeStore.Limit = reinterpret_cast<char*>(Block) + kBlockSize - kCopySlack;
}

}  // namespace

PNode NewNode(std::size_t Bytes) {
  if (Bytes > kMaxBlockWord + 1) return static_cast<PNode>(::operator new(sizeof(TNode) + Bytes));
  // The current block is full: on to the next one, made now if need be.
  TNodeBlock* Block = NodeStore.Current != nullptr ? NodeStore.Current->Next : nullptr;
  if (Block == nullptr) {
    Block = static_cast<TNodeBlock*>(::operator new(kBlockSize));
    Block->Next = nullptr;
    if (NodeStore.Current != nullptr)
      NodeStore.Current->Next = Block;
    else
      NodeStore.First = Block;
  }
  UseBlock(Block);
  const std::size_t Room = (Bytes + 7) & ~std::size_t{7};
  PNode Node = reinterpret_cast<PNode>(NodeStore.Next);
  NodeStore.Next += sizeof(TNode) + Room;
  ++NodeStore.Live;
  return Node;
}

void FreeLargeNode(PNode Node) { ::operator delete(Node); }

void RewindNodes() {
  if (NodeStore.First != nullptr) UseBlock(NodeStore.First);
}

void Enqueue(TQueue& Q, std::string_view W, bool Mark) {
  PNode Node = MakeNode(W.size(), Mark);
  if (!W.empty()) std::memcpy(WordBytes(*Node), W.data(), W.size());
  WordBytes(*Node)[W.size()] = ' ';
  Append(Q, Node);
}

void Dequeue(TQueue& Q, std::string& W) {
  if (Q.Head == nullptr) return;
  W.assign(WordOf(*Q.Head));
  Discard(Q);
}
