// Number text read from words and written into moves.
#pragma once

#include <cmath>
#include <cstddef>
#include <string_view>

namespace converter {

// Room for one "%.10lf" number and its terminating NUL.
constexpr std::size_t NUMBER_TEXT_CAPACITY = 128;

// True when `value` is finite and its "%.10lf" text fits NUMBER_TEXT_CAPACITY:
// at most 115 integer digits, a sign, a point and ten decimals. One
// comparison covers both, since NaN compares false and the infinities lie
// beyond the bound.
inline bool fitsNumberText(double value) { return std::fabs(value) < 1e115; }

// Writes `value` exactly as printf("%.10lf") does (ties to even, "-0.0000000000"
// for negative zero) into `out`, which holds NUMBER_TEXT_CAPACITY bytes, and
// returns the length. Values that fail fitsNumberText are cut to fit.
std::size_t formatFixed10(double value, char* out);

// The number a word carries: atof() of the text after its first character,
// as glibc reads it on every system (numberValue), so "X" and "Xabc" read 0, "X0x1p3" reads 8 and "X\t5" reads 5.
double wordValue(std::string_view word);

}  // namespace converter
