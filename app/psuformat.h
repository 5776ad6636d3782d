#pragma once
// Number texts for the read-outs and the multimeter, the thermistor formula,
// and the GUI wait.
//
// Every text uses "." as decimal separator whatever the process locale, and
// the classic fixed-point Format rules: a half is rounded away from zero, a
// value that rounds to zero has no minus sign, NaN prints as "Nan" and the
// infinities as "+Inf" / "-Inf".

#include <cstdint>
#include <string>

// Fixed-point text of value with the given number of decimals, padded with
// blanks on the left to at least width characters (the "%W.Df" pattern; a
// bare "%f" pattern means two decimals).
std::string FormatFixed(double value, int decimals, int width = 0);

// Text of the large read-outs: at least six characters, larger values scaled
// to k, M, G or T (0 gives " 0.000", 10000 gives "10.00k").
std::string FormatReadout(double value);

// Multimeter value: number, one blank and an SI prefix ("1.234 K", "50.000 m",
// "1.5000  "); NaN and the infinities give "0.000 -". The nano and micro
// prefixes are used only when mathActive is set or dmmFunction is 5
// (capacitance).
std::string FormatDmmValue(double value, bool mathActive, std::int32_t dmmFunction);
// The same with DmmMathActive and the published DmmFunction. Takes ThreadLock
// for a moment: callers that hold it use the form above.
std::string FormatDmmValue(double value);

// Thermistor temperature in degrees Celsius from its resistance in ohm; a
// coefficient of 0 stands for its default. Pure: callable from any thread.
double SteinhartHart(double r, double a, double b, double c);

// Waits at least ms milliseconds (0 counts as 1) while the calling thread's
// events keep being processed: any handler, timer or message can run during
// the wait, the caller's own included. Sleeps between events instead of
// spinning. Meant for the GUI thread.
void Delay(std::uint32_t ms);
