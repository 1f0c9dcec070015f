#include "UQueue.h"

#include <cstring>
#include <new>

namespace {

// Allocation sizes go in steps of 16 bytes, 8 short of a multiple of 16, as
// the C library's allocator rounds a request up to a multiple of 16 with an
// 8-byte header: a node of a word of up to 8 bytes takes 32 bytes in all.
constexpr std::size_t kSizeStep = 16;
constexpr std::size_t kSmallestRoom = kSizeStep / 2;
// Released nodes of words up to 8 + 16 * 63 bytes are kept for reuse; larger
// ones go back to the system at once.
constexpr std::size_t kSizeClasses = 64;

PNode FreeNodes[kSizeClasses];

std::size_t SizeClass(std::size_t WordSize) {
  return WordSize <= kSmallestRoom ? 0 : (WordSize - kSmallestRoom + kSizeStep - 1) / kSizeStep;
}

std::size_t Room(std::size_t Class) { return kSmallestRoom + Class * kSizeStep; }

PNode NewNode(std::size_t WordSize) {
  const std::size_t Class = SizeClass(WordSize);
  if (Class < kSizeClasses) {
    if (PNode Node = FreeNodes[Class]) {
      FreeNodes[Class] = Node->Next;
      return Node;
    }
    return static_cast<PNode>(::operator new(sizeof(TNode) + Room(Class)));
  }
  return static_cast<PNode>(::operator new(sizeof(TNode) + WordSize));
}

}  // namespace

void ReleaseNode(PNode Node) {
  const std::size_t Class = SizeClass(Node->Data.Size);
  if (Class < kSizeClasses) {
    Node->Next = FreeNodes[Class];
    FreeNodes[Class] = Node;
  } else {
    ::operator delete(Node);
  }
}

void Enqueue(TQueue& Q, std::string_view W, bool Mark) {
  PNode Node = NewNode(W.size());
  Node->Data.Size = W.size();
  Node->Data.Mark = Mark;
  Node->Next = nullptr;
  if (!W.empty()) std::memcpy(Node + 1, W.data(), W.size());
  if (Q.Head == nullptr)
    Q.Head = Node;
  else
    Q.Tail->Next = Node;
  Q.Tail = Node;
}

void Dequeue(TQueue& Q, std::string& W) {
  if (Q.Head == nullptr) return;
  W.assign(WordOf(*Q.Head));
  Discard(Q);
}
