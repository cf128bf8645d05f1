// Numbers written into moves as printf("%.10lf") writes them.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>

namespace format {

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

// The shortest text that reads back as `value`, without an exponent (the
// options named in a converted file's header).
std::string shortestText(double value);


}  // namespace format
