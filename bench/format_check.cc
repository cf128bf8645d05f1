// A long comparison of the number text with printf("%.10lf"), beyond what the
// test suite runs: random bit patterns, move-sized values and values near
// every power of ten.
//
//   format_check [COUNT]   (default 30,000,000 values)
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "format/number_text.h"

using format::NUMBER_TEXT_CAPACITY;
using format::fitsNumberText;
using format::formatFixed10;

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 30000000;
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> usual(-1100000, 1100000);
  std::uniform_int_distribution<int> exponent(-40, 24);
  long mismatches = 0;
  for (long i = 0; i < count; ++i) {
    double v;
    switch (i % 3) {
      case 0: v = std::bit_cast<double>(random()); break;
      case 1: v = usual(random); break;
      default: v = std::pow(10.0, exponent(random)) * (1 + usual(random) * 1e-17); break;
    }
    if (!fitsNumberText(v)) continue;
    char expected[NUMBER_TEXT_CAPACITY], got[NUMBER_TEXT_CAPACITY];
    std::snprintf(expected, sizeof expected, "%.10lf", v);
    std::size_t length = formatFixed10(v, got);
    if (std::strlen(expected) != length || std::memcmp(expected, got, length) != 0) {
      if (++mismatches <= 10) std::printf("mismatch %a: %s vs %.*s\n", v, expected, (int)length, got);
    }
  }
  std::printf("%ld values compared, %ld mismatches\n", count, mismatches);
  return mismatches == 0 ? 0 : 1;
}
