// A node and the bytes of its word are one piece of memory: the bytes follow
// the node. Nodes are cut in order from large blocks, since words only ever
// live for one line: when the last node of all is released, the blocks are
// used again from the start. The blocks themselves are kept, so a run of
// lines holds on to only as much memory as its longest line needed. A word
// too large for a block has an allocation of its own.
#include "UQueue.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "short_copy.h"

struct TNode {
  std::size_t Length;  // of the word, whose bytes follow the node
  PNode Next;          // nullptr in the last node
};

namespace {

struct TBlock {
  TBlock* Next;  // the block made after this one
};

// Large enough that the blocks cost next to nothing to make and link, small
// enough that a run of short lines holds one block and no more.
constexpr std::size_t kBlockSize = 64 * 1024;
// Words of up to this many bytes are cut from the blocks. A block ends
// kShortCopy bytes short, so that the bytes of every node in it are padded;
// a larger word is never copied short.
constexpr std::size_t kMaxBlockWord = 4096;
static_assert(sizeof(TBlock) + sizeof(TNode) + kMaxBlockWord + kShortCopy <= kBlockSize);
static_assert(kMaxBlockWord >= kShortCopy);
static_assert(alignof(TBlock) >= alignof(TNode));

struct TNodeStore {
  char* Free;        // where the next node goes in the current block
  char* Limit;       // the current block's end, less kShortCopy
  std::size_t Live;  // nodes cut from the blocks and not yet released
  TBlock* First;     // the blocks, in the order they were made
  TBlock* Current;   // the block nodes are cut from now
};
TNodeStore Store;

// The memory a node with a word of Length bytes takes, rounded up so that
// the next node is aligned.
std::size_t NodeSize(std::size_t Length) {
  constexpr std::size_t Align = alignof(TNode);
  return (sizeof(TNode) + Length + Align - 1) / Align * Align;
}

char* WordBytes(PNode Node) { return reinterpret_cast<char*>(Node) + sizeof(TNode); }

void UseBlock(TBlock* Block) {
  Store.Current = Block;
  Store.Free = reinterpret_cast<char*>(Block) + sizeof(TBlock);
  Store.Limit = reinterpret_cast<char*>(Block) + kBlockSize - kShortCopy;
}

// On to the next block, made now if need be.
void NextBlock() {
  TBlock* Block = Store.Current != nullptr ? Store.Current->Next : nullptr;
  if (Block == nullptr) {
    Block = new (::operator new(kBlockSize)) TBlock{nullptr};
    if (Store.Current != nullptr)
      Store.Current->Next = Block;
    else
      Store.First = Block;
  }
  UseBlock(Block);
}

void* NodeMemory(std::size_t Length) {
  const std::size_t Size = NodeSize(Length);
  if (Length > kMaxBlockWord) return ::operator new(Size);
  if (Size > static_cast<std::size_t>(Store.Limit - Store.Free)) NextBlock();
  void* Place = Store.Free;
  Store.Free += Size;
  ++Store.Live;
  return Place;
}

void ReleaseNode(PNode Node) {
  if (Node->Length > kMaxBlockWord)
    ::operator delete(Node);
  else if (--Store.Live == 0)
    UseBlock(Store.First);
}

void Link(TQueue& Q, PNode Node) {
  Node->Next = nullptr;
  if (Q.Head == nullptr)
    Q.Head = Node;
  else
    Q.Tail->Next = Node;
  Q.Tail = Node;
}

}  // namespace

void InitQueue(TQueue& Q) { Q.Head = nullptr; }

bool IsEmpty(const TQueue& Q) { return Q.Head == nullptr; }

void Enqueue(TQueue& Q, std::string_view W) {
  PNode Node = new (NodeMemory(W.size())) TNode{W.size(), nullptr};
  if (!W.empty()) std::memcpy(WordBytes(Node), W.data(), W.size());
  Link(Q, Node);
}

void EnqueuePadded(TQueue& Q, std::string_view W) {
  PNode Node = new (NodeMemory(W.size())) TNode{W.size(), nullptr};
  CopyPadded(WordBytes(Node), W.data(), W.size());
  Link(Q, Node);
}

void Dequeue(TQueue& Q, std::string& W) {
  if (Q.Head == nullptr) return;
  W.assign(HeadWord(Q));
  DropHead(Q);
}

std::string_view HeadWord(const TQueue& Q) { return {WordBytes(Q.Head), Q.Head->Length}; }

void DropHead(TQueue& Q) {
  PNode Node = Q.Head;
  Q.Head = Node->Next;
  ReleaseNode(Node);
}

void MoveHeadToTail(TQueue& Q) {
  PNode Node = Q.Head;
  if (Node == Q.Tail) return;
  Q.Head = Node->Next;
  Link(Q, Node);
}
