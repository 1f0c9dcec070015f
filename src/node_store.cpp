#include "node_store.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Large enough that making the blocks costs next to nothing; the system maps
// a block of this size apart, and only its pages in use count.
constexpr std::size_t kNodesPerBlock = (std::size_t{1} << 20) / sizeof(TNode);

// How a word's place is packed (TWordPlace): a start of up to kStartBits
// bits, and a length below kLongWord in the bits above it. Every word in a
// pass is a number, and one of 64 KiB is rare: the table of the places that
// do not fit stays small beside the words it tells of.
constexpr int kStartBits = 48;
constexpr std::uint64_t kMostPackedStart = (std::uint64_t{1} << kStartBits) - 1;
// As a packed length: the word's place is in the table, at the row the start
// bits give.
constexpr std::uint64_t kLongWord = (std::uint64_t{1} << (64 - kStartBits)) - 1;

struct TLongWordPlace {
  std::size_t Start;
  std::size_t Length;
};

// A buffer handed back to a caller by KeepBytes that is larger than this is
// released, not kept for the next line: the memory of a long line goes back
// once the line after it is handed over, rather than stay with the run.
constexpr std::size_t kMaxKeptCapacity = 64 * 1024;

struct TStore {
  std::vector<std::unique_ptr<TNode[]>> Blocks;  // every block made, in the order made
  std::size_t Block = 0;                         // the block nodes are cut from now
  PNode Free = nullptr;                          // where the next node goes in it
  PNode Limit = nullptr;                         // its end
  std::size_t Live = 0;                          // nodes in use
  // The bytes of the words, then kPadding spaces; what lies behind is left
  // from an earlier line. Without a buffer until the first word, since
  // nothing may be allocated before the program has set its answer to
  // memory that runs out.
  TLine Bytes;
  std::vector<TLongWordPlace> LongWords;  // the places that do not fit a TWordPlace
};
TStore Store;

// Cuts nodes from that block from now on, made now if need be.
void UseBlock(std::size_t Block) {
  if (Block == Store.Blocks.size()) Store.Blocks.emplace_back(new TNode[kNodesPerBlock]);
  // A word is kept from the first node on, so that even an empty one views
  // bytes of the store's own, as TPaddedBytes must.
  if (Store.Bytes.Bytes == nullptr) ClearLine(Store.Bytes);
  Store.Block = Block;
  Store.Free = Store.Blocks[Block].get();
  Store.Limit = Store.Free + kNodesPerBlock;
}

// Copies Text behind the kept words; gives where the copy starts.
std::size_t Append(std::string_view Text) {
  const std::size_t Start = Store.Bytes.Size;
  AppendToLine(Store.Bytes, Text);
  return Start;
}

}  // namespace

PNode NewNode() {
  if (Store.Free == Store.Limit) UseBlock(Store.Free == nullptr ? 0 : Store.Block + 1);
  ++Store.Live;
  return Store.Free++;
}

void ReleaseNode() {
  if (--Store.Live > 0) return;
  // Most lines need no more than the first block.
  if (Store.Block == 0)
    Store.Free = Store.Blocks[0].get();
  else
    UseBlock(0);
  ClearLine(Store.Bytes);
  Store.LongWords.clear();
}

TPaddedLine KeepBytes(TLine& Text) {
  if (Store.Live > 0) {
    // Words in use lie in the kept bytes: Text goes behind them.
    const std::size_t Start = Append(LineText(Text));
    ClearLine(Text);
    const TPaddedLine Kept = LineBytes(Store.Bytes);
    return {Kept.Begin + Start, Kept.End};
  }
  std::swap(Store.Bytes, Text);
  if (Text.Capacity > kMaxKeptCapacity) Text = TLine{};
  ClearLine(Text);
  return LineBytes(Store.Bytes);
}

TWordPlace KeepWord(std::string_view W) {
  // Unsigned, so that a W before the kept bytes is as far off as one behind.
  const std::size_t End = Store.Bytes.Size;
  std::size_t Start = reinterpret_cast<std::uintptr_t>(W.data()) -
                      reinterpret_cast<std::uintptr_t>(Store.Bytes.Bytes.get());
  if (Start > End || W.size() > End - Start) Start = Append(W);
  if (Start <= kMostPackedStart && W.size() < kLongWord)
    return {std::uint64_t{Start} | std::uint64_t{W.size()} << kStartBits};
  Store.LongWords.push_back({Start, W.size()});
  return {std::uint64_t{Store.LongWords.size() - 1} | kLongWord << kStartBits};
}

TPaddedBytes WordBytes(TWordPlace Place) {
  std::size_t Start = static_cast<std::size_t>(Place.Packed & kMostPackedStart);
  std::size_t Length = static_cast<std::size_t>(Place.Packed >> kStartBits);
  if (Length == kLongWord) {
    const TLongWordPlace& Long = Store.LongWords[Start];
    Start = Long.Start;
    Length = Long.Length;
  }
  return {std::string_view(Store.Bytes.Bytes.get() + Start, Length)};
}
