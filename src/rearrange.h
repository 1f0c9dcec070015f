// Line rearrangement: the words of a line are written with every number
// (a word of decimal digits only) moved behind the other words, both kinds
// keeping their order.
#pragma once

#include "UQueue.h"
#include "padded_bytes.h"
#include "textfile.h"

// Cuts the next word off the front of Line into W, which views it inside
// Line's bytes, where a space follows it: the leading spaces, the word and
// the one byte after it leave the line together. Two or more spaces after
// the last word, or a line of spaces only, give one empty word. IsNumber
// tells whether every byte of W is a decimal digit (the empty word is a
// number), which the search for the word's end sees on its way.
void ExtractWord(TPaddedBytes& Line, TPaddedBytes& W, bool& IsNumber);

// Writes the words of Line to Out, each followed by one space: the
// non-numbers in their order, then the numbers in theirs. Q must be empty;
// it is empty again on return. The split consumes Line: its bytes are handed
// to the queue, and it is left empty.
void RearrangeLine(TPaddedBuffer& Line, TQueue& Q, TTextFile& Out);
