#include "node_store.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

// A block is aligned to its size, so the block a node lies in is found from
// the node's address alone; its first node is no node but holds the block's
// number in Next. Large enough that making and finding the blocks costs next
// to nothing and that the alignment wastes no memory that is touched: the
// system maps a block of this size apart, and only its pages in use count.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::uint32_t kNodesPerBlock = kBlockBytes / sizeof(TNode);
// A node's number is its block's number, then its place in the block.
constexpr unsigned kPlaceBits = 17;
static_assert(kNodesPerBlock <= (1u << kPlaceBits));
constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kPlaceBits);
// No node has the number kNoNode: its place would lie past the block's end.
static_assert((kNoNode & ((1u << kPlaceBits) - 1)) >= kNodesPerBlock);

// The most bytes of words the store keeps, padding included.
constexpr std::size_t kMaxBytes = UINT32_MAX;

// A buffer handed back to a caller by KeepBytes that is larger than this is
// released, not kept for the next line: a long line is held once, not twice.
constexpr std::size_t kMaxKeptCapacity = 64 * 1024;

struct TStore {
  std::vector<PNode> Blocks;   // every block made, in the order of their numbers
  std::size_t Block = 0;       // the block nodes are cut from now
  PNode Free = nullptr;        // where the next node goes in it
  TNodeNumber FreeNumber = 0;  // and its number
  PNode Limit = nullptr;       // its end
  std::size_t Live = 0;        // nodes in use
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

// Cuts nodes from the block of that number from now on, made now if need be.
void UseBlock(std::size_t Block) {
  if (Block == Store.Blocks.size()) {
    if (Block == kMaxBlocks) OutOfRoom();
    PNode First = static_cast<PNode>(::operator new (kBlockBytes, std::align_val_t{kBlockBytes}));
    First->Next = static_cast<TNodeNumber>(Block);
    Store.Blocks.push_back(First);
  }
  Store.Block = Block;
  Store.Free = Store.Blocks[Block] + 1;
  Store.FreeNumber = static_cast<TNodeNumber>(Block << kPlaceBits | 1);
  Store.Limit = Store.Blocks[Block] + kNodesPerBlock;
}

// Copies Text behind the kept words; gives where the copy starts.
std::size_t Append(std::string_view Text) {
  const std::size_t Start = Store.Bytes.Size;
  if (Text.size() > kMaxBytes - kPadding - Start) OutOfRoom();
  AppendToLine(Store.Bytes, Text);
  return Start;
}

}  // namespace

PNode NewNode(TNodeNumber& Number) {
  if (Store.Free == Store.Limit) UseBlock(Store.Free == nullptr ? 0 : Store.Block + 1);
  ++Store.Live;
  Number = Store.FreeNumber++;
  return Store.Free++;
}

PNode NodeAt(TNodeNumber Number) {
  return Store.Blocks[Number >> kPlaceBits] + (Number & ((1u << kPlaceBits) - 1));
}

TNodeNumber NumberOf(PNode Node) {
  const std::uintptr_t Address = reinterpret_cast<std::uintptr_t>(Node);
  PNode First = reinterpret_cast<PNode>(Address & ~std::uintptr_t{kBlockBytes - 1});
  return First->Next << kPlaceBits | static_cast<TNodeNumber>(Node - First);
}

void ReleaseNode() {
  if (--Store.Live > 0) return;
  // Most lines need no more than the first block.
  if (Store.Block == 0) {
    Store.Free = Store.Blocks[0] + 1;
    Store.FreeNumber = 1;
  } else {
    UseBlock(0);
  }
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
