// Numbers read as the C library of Linux (glibc) reads them in the "C"
// locale, on every system: the Windows C runtime's atof reads no "nan",
// "inf" or hexadecimal floats, and a word must mean the same wherever the
// tool runs.
#pragma once

#include <string_view>

// Reads the number at the start of [begin, end) as strtod does: leading
// white space, a sign, then a decimal number with an optional exponent, a
// "0x" hexadecimal one with an optional binary exponent, "inf",
// "infinity", "nan" or "nan(chars)" (a number in the chars is the NaN's
// payload), letters in either case. Correctly rounded; past the largest
// double it is infinite, below the smallest subnormal zero, signed. Returns
// the first byte after the number, or `begin` (and 0) when there is none.
const char* readNumber(const char* begin, const char* end, double& value);

// The value atof gives the text: 0 when it does not start with a number.
double numberValue(std::string_view text);
