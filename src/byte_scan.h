// Finding the first byte of a kind: the bytes with a meaning of their own
// on a line (LF, CR, byte 26), the space that ends a word, and the first
// byte of a word that is not a decimal digit, which is the digit rule of the
// program. Lines and words are a few dozen bytes, too short for a call to
// memchr to pay for itself and longer than a byte loop likes, so the bytes
// are looked at eight at a time: a search may read up to seven bytes past
// the end of what it searches, which the padding behind every buffer it is
// given (padded_bytes.h) allows.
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
