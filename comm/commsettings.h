#pragma once
// Parsing and echo texts of the communication window's settings. Pure
// functions, no window needed; numbers always use ".".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The speed used when the speed edit does not hold an integer.
inline constexpr std::int32_t kFallbackSpeed = 8462;

// Speed edit: a decimal integer (leading blanks and a sign allowed) that fits
// 32 bits, else kFallbackSpeed.
std::int32_t SpeedFromText(std::string_view text);

// True for the speeds a serial line can be set to. Anything else would be
// rejected by the port or, for 0, hang the line up.
bool IsSettableSpeed(std::int32_t baud);
// Why the speed edit's text cannot be used: a number is named in baud, any
// other text as typed (not the fallback it stands for).
std::string UnsettableSpeedText(std::string_view typed);

// Chart interval edit: the number read from the leading run of characters
// the integer key filter lets through, 8 when there is none, at least 25.
std::int32_t ChartIntervalFromText(std::string_view text);
// "100 ms"
std::string ChartIntervalText(std::int32_t ms);

// Recording interval typed and confirmed: -1 and "Disabled" when the text
// holds a "-", else the duration (-3 when it is none) and its short text.
struct SaveIntervalEntry {
    std::int32_t seconds;
    std::string shown;
};
SaveIntervalEntry SaveIntervalFromText(const std::string& text);
// The interval as the window shows it: "Disabled" when negative.
std::string SaveIntervalText(std::int32_t seconds);

// Compared as single precision, exactly.
bool IsNeutral(double value, float neutral);

// The override unit as stored: at most 5 bytes, never half a character.
std::string UnitOverrideFromText(const std::string& text);

// The set-point command: "volt 12.000;curr 1.500;output 1".
std::string SetpointCommandText(double volts, double amps, bool outputOn);
