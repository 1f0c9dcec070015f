#include "node_store.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// Large enough that making the blocks costs next to nothing; the system maps
// a block of this size apart, and only its pages in use count.
constexpr std::size_t kNodesPerBlock = (std::size_t{1} << 20) / sizeof(TNode);

// The most bytes of words the store keeps, padding included.
constexpr std::size_t kMaxBytes = UINT32_MAX;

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
};
TStore Store;

// As an allocation that fails: the new handler, which ends the run with the
// report, or std::bad_alloc.
[[noreturn]] void OutOfRoom() {
  if (std::new_handler Handler = std::get_new_handler()) Handler();
  throw std::bad_alloc();
}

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
  if (Text.size() > kMaxBytes - kPadding - Start) OutOfRoom();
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
}

TPaddedLine KeepBytes(TLine& Text) {
  if (Store.Live > 0) {
    // Words in use lie in the kept bytes: Text goes behind them.
    const std::size_t Start = Append(LineText(Text));
    ClearLine(Text);
    const TPaddedLine Kept = LineBytes(Store.Bytes);
    return {Kept.Begin + Start, Kept.End};
  }
  if (Text.Size > kMaxBytes - kPadding) OutOfRoom();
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
  return {static_cast<std::uint32_t>(Start), static_cast<std::uint32_t>(W.size())};
}

TPaddedBytes WordBytes(TWordPlace Place) {
  return {std::string_view(Store.Bytes.Bytes.get() + Place.Start, Place.Length)};
}
