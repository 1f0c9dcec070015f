// The word queue's store: its nodes, the bytes of their words, and the
// packing of a word's place into a node.
#include "word_store.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Large enough that making the blocks costs next to nothing; the system maps
// a block of this size apart, and only its pages in use count.
constexpr std::size_t kNodesPerBlock = (std::size_t{1} << 20) / sizeof(TNode);

// Bytes handed back by HandLineToStore that are more than this are released,
// not kept for the next line: the memory of a long line goes back once the
// line after it is handed over, rather than stay with the run.
constexpr std::size_t kMaxKeptCapacity = 64 * 1024;

// How a word's place is packed (TWordPlace, a device for memory): a start of
// kStartBits bits, and a length below kLongWord in the bits above it. Every
// word queued in a pass is a number, and one of 65,535 bytes or more is
// rare, so the table of the places that do not fit stays small beside the
// words it tells of.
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

// True when W lies in the store's bytes, at Start.
bool LiesInBytes(TPaddedBytes W, std::size_t& Start) {
  const char* Bytes = Store.Bytes.Bytes.get();
  // Unsigned, so that a W before the store's bytes is as far off as one behind.
  Start = reinterpret_cast<std::uintptr_t>(W.Begin) - reinterpret_cast<std::uintptr_t>(Bytes);
  const std::size_t End =
      reinterpret_cast<std::uintptr_t>(W.End) - reinterpret_cast<std::uintptr_t>(Bytes);
  return Bytes != nullptr && Start <= End && End <= Store.Bytes.Size;
}

TWordPlace PlaceAt(std::size_t Start, std::size_t Length) {
  if (Start <= kMostPackedStart && Length < kLongWord)
    return {std::uint64_t{Start} | std::uint64_t{Length} << kStartBits};
  Store.LongWords.push_back({Start, Length});
  return {std::uint64_t{Store.LongWords.size() - 1} | kLongWord << kStartBits};
}

}  // namespace

PNode NewNode(TPaddedBytes W) {
  std::size_t Start;
  const bool InPlace = LiesInBytes(W, Start);
  if (Store.NodesInUse == 0) StartAgain(InPlace);
  if (!InPlace) {
    Start = Store.Bytes.Size;
    AppendBytes(Store.Bytes, TextOf(W));
  }
  PNode Node = CutNode();
  Node->Data = PlaceAt(Start, static_cast<std::size_t>(W.End - W.Begin));
  return Node;
}

void ReleaseNode(PNode) { --Store.NodesInUse; }

TPaddedBytes WordOf(const TNode& Node) {
  const std::uint64_t Packed = Node.Data.Packed;
  std::size_t Start = static_cast<std::size_t>(Packed & kMostPackedStart);
  std::size_t Length = static_cast<std::size_t>(Packed >> kStartBits);
  if (Length == kLongWord) {
    const TLongWordPlace& Long = Store.LongWords[Start];
    Start = Long.Start;
    Length = Long.Length;
  }
  const char* Begin = Store.Bytes.Bytes.get() + Start;
  return {Begin, Begin + Length};
}

TPaddedBytes HandLineToStore(TPaddedBuffer& Line) {
  std::swap(Store.Bytes, Line);
  if (Line.Capacity > kMaxKeptCapacity) Line = TPaddedBuffer{};
  ClearBuffer(Line);
  return BytesOf(Store.Bytes);
}
