#pragma once
// A received line ends at CR, LF, CR LF or LF CR: the second byte of such a
// pair ends no line of its own.

inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
// The byte that, right after the line end c, belongs to it.
inline char PairOf(char c) { return c == '\r' ? '\n' : '\r'; }
