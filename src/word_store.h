// The store behind the word queue, for UQueue.cpp alone: the nodes, cut in
// order from large blocks, and the bytes of their words in one padded
// buffer, which holds the line handed over and, behind it, copies of words
// from anywhere else. Words live for one line only: once no node is in use,
// the next node starts the store again from its start.
#pragma once

#include "UQueue.h"
#include "padded_bytes.h"

// A node whose Data is where W lies in the store: where it is, when it lies
// in the store's bytes, or else a copy of it behind them. Next is not set.
PNode NewNode(TPaddedBytes W);
// Gives Node back. Its word's bytes stay as they are until the next
// NewNode or HandLineToStore.
void ReleaseNode(PNode Node);
// The bytes of Node's word in the store, the room behind them included.
TPaddedBytes WordOf(const TNode& Node);
// Takes Line's bytes as the store's, gives Line back empty, and gives the
// view of them. Only while no node is in use.
TPaddedBytes HandLineToStore(TPaddedBuffer& Line);
