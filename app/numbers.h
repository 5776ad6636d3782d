#pragma once
// Numbers read and written as text, always with "." whatever the process
// locale, and numbers turned into slider positions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A decimal number with "." (optional sign, digits on at least one side of
// the point, optional exponent), blanks and tabs around it allowed. "nan",
// "inf", hex, a second sign, trailing text and values beyond double are not
// numbers.
std::optional<double> ParseReal(std::string_view text);
double RealFromText(std::string_view text, double fallback);

// A whole number with an optional sign and leading blanks, at most 18 digits.
std::optional<std::int64_t> ParseInteger(std::string_view text);

// The runtime's general float text: up to 15 significant digits, shortest
// form, exponent form ("1E-6", "2.5E100") below 1e-5 and from 1e15 on.
std::string GeneralFloatText(double value);

// Slider position of value × scale kept within minimum..maximum (a maximum
// below the minimum counts as the minimum); NaN gives the minimum.
int RoundedSliderPosition(double value, double scale, int minimum, int maximum);
int TruncatedSliderPosition(double value, double scale, int minimum, int maximum);
