// The word queue and its store: the nodes, cut in order from large blocks,
// and the bytes of their words in one padded buffer, which holds the line
// handed over and, behind it, copies of words from anywhere else. Words
// live for one line only: once no word is queued, the next Enqueue starts
// the store again from its start.
#include "UQueue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// How a word's place is packed. A device for memory, not for time: a line
// of one-digit numbers takes a node for every two of its bytes, and with a
// start and a length of eight bytes each a node would take half as much
// again. So a node is two words of a 64-bit machine: the word's start in
// the store's bytes in the low kStartBits bits of its place, and its length
// in the bits above. Every word queued in a pass is a number, and one of
// 65,535 bytes or more is rare: a word too long for that, or one that
// starts further out, has its start and length in a table of the store's
// (TLongWordPlace), whose row its place holds, so the table stays small
// beside the words it tells of.
static_assert(sizeof(TNode) <= 16);
constexpr int kStartBits = 48;
constexpr std::uint64_t kMostPackedStart = (std::uint64_t{1} << kStartBits) - 1;
// As a packed length: the place is in the table, at the row the start bits
// give.
constexpr std::uint64_t kLongWord = (std::uint64_t{1} << (64 - kStartBits)) - 1;

struct TLongWordPlace {
  std::size_t Start;
  std::size_t Length;
};

// Large enough that making the blocks costs next to nothing; the system maps
// a block of this size apart, and only its pages in use count.
constexpr std::size_t kNodesPerBlock = (std::size_t{1} << 20) / sizeof(TNode);

// Bytes handed back by HandLineToQueue that are more than this are
// released, not kept for the next line: the memory of a long line goes back
// once the line after it is handed over, rather than stay with the run.
constexpr std::size_t kMaxKeptCapacity = 64 * 1024;

struct TStore {
  std::vector<std::unique_ptr<TNode[]>> Blocks;  // every block made, in the order made
  std::size_t Block = 0;                         // the block nodes are cut from now
  PNode Free = nullptr;                          // where the next node goes in it
  PNode Limit = nullptr;                         // its end
  std::size_t NodesInUse = 0;
  // The bytes of the words; what lies behind them is left from an earlier
  // line. Without bytes until the first word, since nothing may be
  // allocated before the program has set its answer to memory that runs
  // out.
  TPaddedBuffer Bytes;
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

// No node is in use: nodes and long places are used again from the first,
// and so are the bytes unless they are kept, because the next word lies in
// them (a word of the line just handed over, or one just taken out and put
// back).
void StartAgain(bool KeepBytes) {
  // Most lines need no more than the first block.
  if (Store.Block == 0)
    Store.Free = Store.Blocks.empty() ? nullptr : Store.Blocks[0].get();
  else
    CutNodesFromBlock(0);
  Store.LongWords.clear();
  if (!KeepBytes) ClearBuffer(Store.Bytes);
}

// True when W lies in the store's bytes, at Start. The pointers are
// compared through std::less, whose order holds for pointers into
// different objects too.
bool LiesInBytes(TPaddedBytes W, std::size_t& Start) {
  const TPaddedBytes Bytes = BytesOf(Store.Bytes);
  const std::less<const char*> Before;
  if (Bytes.Begin == nullptr || Before(W.Begin, Bytes.Begin) || Before(Bytes.End, W.End))
    return false;
  Start = static_cast<std::size_t>(W.Begin - Bytes.Begin);
  return true;
}

TWordPlace PlaceAt(std::size_t Start, std::size_t Length) {
  if (Start <= kMostPackedStart && Length < kLongWord)
    return {std::uint64_t{Start} | std::uint64_t{Length} << kStartBits};
  Store.LongWords.push_back({Start, Length});
  return {std::uint64_t{Store.LongWords.size() - 1} | kLongWord << kStartBits};
}

TPaddedBytes WordAt(TWordPlace Place) {
  std::size_t Start = static_cast<std::size_t>(Place.Packed & kMostPackedStart);
  std::size_t Length = static_cast<std::size_t>(Place.Packed >> kStartBits);
  if (Length == kLongWord) {
    const TLongWordPlace& Long = Store.LongWords[Start];
    Start = Long.Start;
    Length = Long.Length;
  }
  const char* Begin = Store.Bytes.Bytes.get() + Start;
  return {Begin, Begin + Length};
}

}  // namespace

void InitQueue(TQueue& Q) { Q.Head = nullptr; }

bool IsEmpty(const TQueue& Q) { return Q.Head == nullptr; }

// A word that lies in the store is queued where it lies; any other is
// copied behind the store's bytes first.
void Enqueue(TQueue& Q, TPaddedBytes W) {
  std::size_t Start;
  const bool InPlace = LiesInBytes(W, Start);
  if (Store.NodesInUse == 0) StartAgain(InPlace);
  if (!InPlace) {
    Start = Store.Bytes.Size;
    AppendBytes(Store.Bytes, TextOf(W));
  }
  PNode Node = CutNode();
  Node->Data = PlaceAt(Start, static_cast<std::size_t>(W.End - W.Begin));
  Node->Next = nullptr;
  if (Q.Head == nullptr)
    Q.Head = Node;
  else
    Q.Tail->Next = Node;
  Q.Tail = Node;
}

// The node is not given back one by one: once none is in use, the next
// Enqueue cuts them again from the first. Its word's bytes stay as they
// are until then.
void Dequeue(TQueue& Q, TPaddedBytes& W) {
  if (Q.Head == nullptr) return;
  W = WordAt(Q.Head->Data);
  Q.Head = Q.Head->Next;
  --Store.NodesInUse;
}

TPaddedBytes HandLineToQueue(TPaddedBuffer& Line) {
  std::swap(Store.Bytes, Line);
  if (Line.Capacity > kMaxKeptCapacity) Line = TPaddedBuffer{};
  ClearBuffer(Line);
  return BytesOf(Store.Bytes);
}
