// The word queue: first in, first out, on a singly linked list. The queue
// owns its nodes; Enqueue makes one, Dequeue releases it.
//
// A node and the bytes of its word lie together: the bytes, and one space
// after them, follow the node, so a word and the space it is written with go
// out in one copy. Nodes are cut in order from large blocks, as words only
// ever live for one line: when the last node of all is released, the blocks
// are used again from the start. The blocks themselves are kept, so a run of
// lines holds on to only as much memory as its longest line needed. A word
// too large for a block has an allocation of its own.
#pragma once

#include <cstddef>
#include <cstring>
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

// The bytes of a node's word, followed by one space.
inline char* WordBytes(TNode& Node) { return reinterpret_cast<char*>(&Node + 1); }
inline const char* WordBytes(const TNode& Node) { return reinterpret_cast<const char*>(&Node + 1); }
// The word a node holds.
inline std::string_view WordOf(const TNode& Node) { return {WordBytes(Node), Node.Data.Size}; }

// Short copies are one fixed 16-byte move, never a call: their source may be
// read, and their target written, this far past the start.
constexpr std::size_t kCopySlack = 16;

// The node storage (see above).
struct TNodeBlock;
struct TNodeStore {
  char* Next;           // where the next node goes in the current block
  char* Limit;          // the current block's end, less kCopySlack
  std::size_t Live;     // nodes made from the blocks and not yet released
  TNodeBlock* First;    // the blocks, in the order they were made
  TNodeBlock* Current;  // the block nodes are cut from now
};
extern TNodeStore NodeStore;

// Makes room for a node whose word and space take Bytes bytes when the
// current block has none left or the word is too large for a block.
PNode NewNode(std::size_t Bytes);
// Releases a node of a word of more than a block can hold.
void FreeLargeNode(PNode Node);
// Every node is released: the blocks are used again from the start.
void RewindNodes();
// Words of up to this many bytes are cut from the blocks.
constexpr std::size_t kMaxBlockWord = 4096;

// Makes Q empty without releasing anything: call it only on a queue that is
// empty or has never been used.
inline void InitQueue(TQueue& Q) { Q.Head = nullptr; }
inline bool IsEmpty(const TQueue& Q) { return Q.Head == nullptr; }

// Links Node in at the tail.
inline void Append(TQueue& Q, PNode Node) {
  Node->Next = nullptr;
  if (Q.Head == nullptr)
    Q.Head = Node;
  else
    Q.Tail->Next = Node;
  Q.Tail = Node;
}

// A node for a word of Size bytes, not linked in; its bytes are the
// caller's to fill, the space after them included.
inline PNode MakeNode(std::size_t Size, bool Mark) {
  const std::size_t Bytes = Size + 1;
  // Rounded up to whole 8-byte steps, so that every node is aligned.
  const std::size_t Room = (Bytes + 7) & ~std::size_t{7};
  char* Place = NodeStore.Next;
  PNode Node;
  if (Size <= kMaxBlockWord &&
      Room + sizeof(TNode) <= static_cast<std::size_t>(NodeStore.Limit - Place)) {
    Node = reinterpret_cast<PNode>(Place);
    NodeStore.Next = Place + sizeof(TNode) + Room;
    ++NodeStore.Live;
  } else {
    Node = NewNode(Bytes);
  }
  Node->Data = TWord{Size, Mark};
  return Node;
}

// Appends a copy of W at the tail, with the given mark.
void Enqueue(TQueue& Q, std::string_view W, bool Mark = false);

// Enqueue for a word whose storage may be read kCopySlack bytes past its
// start and whose next byte is the space that follows it, as in a line that
// ends in at least kCopySlack spaces.
inline void EnqueueFromLine(TQueue& Q, std::string_view W, bool Mark) {
  PNode Node = MakeNode(W.size(), Mark);
  if (W.size() < kCopySlack)
    std::memcpy(WordBytes(*Node), W.data(), kCopySlack);
  else
    std::memcpy(WordBytes(*Node), W.data(), W.size() + 1);
  Append(Q, Node);
}

// Takes the head word out into W; on an empty queue W keeps its value.
void Dequeue(TQueue& Q, std::string& W);

// The same steps without copying the word out, for a queue that is not
// empty: Discard releases the head node as Dequeue would; Requeue moves the
// head node to the tail, as a Dequeue followed by an Enqueue of the same
// word would.
inline void Discard(TQueue& Q) {
  PNode Node = Q.Head;
  Q.Head = Node->Next;
  if (Node->Data.Size > kMaxBlockWord) {
    FreeLargeNode(Node);
  } else if (--NodeStore.Live == 0) {
    RewindNodes();
  }
}
inline void Requeue(TQueue& Q) {
  PNode Node = Q.Head;
  if (Node == Q.Tail) return;
  Q.Head = Node->Next;
  Append(Q, Node);
}
