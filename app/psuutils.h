#pragma once
// Small text routines shared by the windows: key filters for numeric edits,
// durations typed by the operator, step numbers, and control-character
// removal. Texts are UTF-8 byte strings handled byte by byte. None of the
// routines throws or keeps state; all are safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>

// The character a typed "," or "." becomes in a real-number edit.
inline constexpr char FloatKeyDecimalChar = '.';

// Key filters: the character to let through, or '\0' to discard the key.
// Real numbers: backspace, "-", digits, "E", "e" pass; "," and "." become
// FloatKeyDecimalChar; everything else (Enter and "+" included) is dropped.
char FilterFloatKey(char key);
// Integers: backspace, "-" and digits pass.
char FilterIntKey(char key);
// text without the characters FilterFloatKey drops; a "," stays a ",".
std::string FilterFloatText(const std::string& text);

// Seconds of a typed duration such as "90", "5m30", "1h 30m 15s" or "1w2d",
// or -3 when the text is not a duration or its total passes 2147483647 s.
// Characters other than digits and the unit letters w d h m s (any case)
// are ignored, so "1.5h" reads as 15 hours.
std::int32_t ParseDuration(const std::string& text);

// Texts for a number of seconds; 0 or less gives "0s".
std::string FormatDurationShort(std::int32_t seconds);  // "1h 30m", "0m 10s", "2w 3d 4h"
std::string FormatDurationLong(std::int32_t seconds);   // "1h 30m 15s", "1d 0h 0m 0s"
std::string FormatDurationFixed(std::int32_t seconds);  // " 0w 0d 1h30m15s"
// Clock text of a millisecond count (whole days dropped); 0 or less gives
// "0". " 1:02:03" above an hour, " 1:01.50" above a minute, else "01.500".
std::string FormatMilliseconds(std::int32_t ms);

// Step number as three digits with leading zeros; above 999 gives "999".
std::string ThreeDigitText(std::uint16_t n);

// Every occurrence replaced in one left-to-right scan (",,," gives ",,").
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// ASCII letters upper-cased; other bytes (UTF-8 among them) unchanged.
std::string UpperAscii(std::string_view text);

// What the exception now being handled says (its what(), or "unknown
// exception"); only inside a catch block.
std::string CaughtExceptionText();

// text without the bytes 0 to 30 (tabs and line breaks among them).
std::string StripControlChars(const std::string& text);
