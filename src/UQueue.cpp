// The queue's operations and its store of nodes and word bytes.
#include "UQueue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Large enough that making the blocks costs next to nothing; the system maps
// a block of this size apart, and only its pages in use count.
constexpr std::size_t kNodesPerBlock = (std::size_t{1} << 20) / sizeof(TNode);

// A buffer handed back by HandLineToQueue that is larger than this is
// released, not kept for the next line: the memory of a long line goes back
// once the line after it is handed over, rather than stay with the run.
constexpr std::size_t kMaxKeptCapacity = 64 * 1024;

// How a word's place is packed (TWordPlace): a start of kStartBits bits, and
// a length below kLongWord in the bits above it. Every word of a pass is a
// number, and one of 64 KiB is rare, so the table of the places that do not
// fit stays small beside the words it tells of.
constexpr int kStartBits = 48;
constexpr std::uint64_t kMostPackedStart = (std::uint64_t{1} << kStartBits) - 1;
// As a packed length: the place is in the table, at the row the start bits
// give.
constexpr std::uint64_t kLongWord = (std::uint64_t{1} << (64 - kStartBits)) - 1;

struct TLongWordPlace {
  std::size_t Start;
  std::size_t Length;
};

struct TStore {
  std::vector<std::unique_ptr<TNode[]>> Blocks;  // every block made, in the order made
  std::size_t Block = 0;                         // the block nodes are cut from now
  PNode Free = nullptr;                          // where the next node goes in it
  PNode Limit = nullptr;                         // its end
  std::size_t NodesInUse = 0;
  // The bytes of the words, then kPadding spaces; what lies behind is left
  // from an earlier line. Without a buffer until the first word, since
  // nothing may be allocated before the program has set its answer to
  // memory that runs out.
  TLine Bytes;
  std::vector<TLongWordPlace> LongWords;  // the places that do not fit a TWordPlace
};
TStore Store;

// Cuts nodes from that block from now on, making it first if it is new.
void CutNodesFromBlock(std::size_t Block) {
  if (Block == Store.Blocks.size()) Store.Blocks.emplace_back(new TNode[kNodesPerBlock]);
  Store.Block = Block;
  Store.Free = Store.Blocks[Block].get();
  Store.Limit = Store.Free + kNodesPerBlock;
}

PNode CutNode() {
  if (Store.Free == Store.Limit) CutNodesFromBlock(Store.Free == nullptr ? 0 : Store.Block + 1);
  ++Store.NodesInUse;
  return Store.Free++;
}

// No node is in use: the store starts again from its first node and byte.
void RewindStore() {
  // Most lines need no more than the first block.
  if (Store.Block == 0)
    Store.Free = Store.Blocks[0].get();
  else
    CutNodesFromBlock(0);
  ClearLine(Store.Bytes);
  Store.LongWords.clear();
}

// Where W lies in the store's bytes, copied behind them unless it lies there.
TWordPlace PlaceOfWord(std::string_view W) {
  const char* Bytes = Store.Bytes.Bytes.get();
  const std::size_t End = Store.Bytes.Size;
  // Unsigned, so that a W before the store's bytes is as far off as one behind.
  std::size_t Start =
      reinterpret_cast<std::uintptr_t>(W.data()) - reinterpret_cast<std::uintptr_t>(Bytes);
  if (Bytes == nullptr || Start > End || W.size() > End - Start) {
    Start = End;
    AppendToLine(Store.Bytes, W);
  }
  if (Start <= kMostPackedStart && W.size() < kLongWord)
    return {std::uint64_t{Start} | std::uint64_t{W.size()} << kStartBits};
  Store.LongWords.push_back({Start, W.size()});
  return {std::uint64_t{Store.LongWords.size() - 1} | kLongWord << kStartBits};
}

}  // namespace

void InitQueue(TQueue& Q) { Q.Head = nullptr; }

bool IsEmpty(const TQueue& Q) { return Q.Head == nullptr; }

void Enqueue(TQueue& Q, std::string_view W) {
  PNode Node = CutNode();
  Node->Data = PlaceOfWord(W);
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

TPaddedLine HandLineToQueue(TLine& Line) {
  std::swap(Store.Bytes, Line);
  if (Line.Capacity > kMaxKeptCapacity) Line = TLine{};
  ClearLine(Line);
  return LineBytes(Store.Bytes);
}

TPaddedBytes HeadWord(const TQueue& Q) {
  const std::uint64_t Packed = Q.Head->Data.Packed;
  std::size_t Start = static_cast<std::size_t>(Packed & kMostPackedStart);
  std::size_t Length = static_cast<std::size_t>(Packed >> kStartBits);
  if (Length == kLongWord) {
    const TLongWordPlace& Long = Store.LongWords[Start];
    Start = Long.Start;
    Length = Long.Length;
  }
  return {std::string_view(Store.Bytes.Bytes.get() + Start, Length)};
}

void DropHead(TQueue& Q) {
  Q.Head = Q.Head->Next;
  if (--Store.NodesInUse == 0) RewindStore();
}
