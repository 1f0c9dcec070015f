// Finding the first byte of a kind: the bytes with a meaning of their own
// on a line (LF, CR, byte 26), the space that ends a word, and the first
// byte of a word that is not a decimal digit, which is the digit rule of the
// program. The line rule bytes are looked at one by one; the space and the
// non-digit, which the word split looks for in every word, eight at a time:
// those two searches may read up to seven bytes past the end of what they
// search, which the padding behind every buffer they are given
// (padded_bytes.h) allows.
#pragma once

inline constexpr char kLineFeed = 10;
inline constexpr char kCarriageReturn = 13;
inline constexpr char kEndOfText = 26;
inline constexpr char kSpace = ' ';

// Each gives the first byte of its kind in [From, End), or End when there
// is none there.
const char* FindLineRuleByte(const char* From, const char* End);
const char* FindSpace(const char* From, const char* End);
const char* FindNonDigit(const char* From, const char* End);
