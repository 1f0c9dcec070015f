// Finding the first byte of a kind: the bytes with a meaning of their own
// on a line (LF, CR, byte 26), and the space that ends a word, with whether
// every byte before it is a decimal digit, which is the digit rule of the
// program. The line rule bytes are looked at one by one; a word's end and
// its digits, which the word split looks for in every word, eight bytes at
// a time: that search may read up to seven bytes past the space it finds,
// which the padding behind every buffer it is given (padded_bytes.h)
// allows.
#pragma once

inline constexpr char kLineFeed = 10;
inline constexpr char kCarriageReturn = 13;
inline constexpr char kEndOfText = 26;
inline constexpr char kSpace = ' ';

// Gives the first LF, CR or byte 26 in [From, End), or End when there is
// none there.
const char* FindLineRuleByte(const char* From, const char* End);

// Gives the first space from From on, where the word that starts at From
// ends, and tells whether every byte before it is a decimal digit. A space
// must follow, as the padding of a line puts one behind its last byte: the
// search has no other bound. A word's end and its digits are found in one
// pass, since the first byte that is not a digit is most often the space
// itself.
const char* FindEndOfWord(const char* From, bool& Number);
