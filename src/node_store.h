// Where the queue keeps its nodes and the bytes of their words. Words live
// for one line only, so once the last node in use is released the store is
// used again from its start, and it keeps the memory it has: a run of lines
// holds on to only as much as its longest line needed.
//
// Nodes are cut in order from blocks. The bytes of the words are one buffer
// (TLine): lines handed over whole, whose words need no copy, and copies of
// words from elsewhere, with kPadding spaces behind the last of them. Their
// size is limited to what 32 bits can count; past that the store has run
// out of memory.
#pragma once

#include <string_view>

#include "UQueue.h"
#include "padded_bytes.h"

// A node that is not yet in use.
PNode NewNode();
// One node fewer in use.
void ReleaseNode();

// The store takes the bytes of Text, leaving it empty, and gives the view of
// them; see TakeOver in UQueue.h.
TPaddedLine KeepBytes(TLine& Text);
// Where W is kept: in place when it lies in the kept bytes, else a copy.
TWordPlace KeepWord(std::string_view W);
TPaddedBytes WordBytes(TWordPlace Place);
