#include "format/number_text.h"

#include "format/decimal_digits.h"
#include "numbers/number_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace format {

namespace {

std::string printfText(double v) {
  char text[512];
  std::snprintf(text, sizeof text, "%.10lf", v);
  return text;
}

std::string ourText(double v) {
  char text[NUMBER_TEXT_CAPACITY];
  std::size_t len = formatFixed10(v, text);
  return std::string(text, len);
}

}  // namespace

TEST(FormatFixed10, EdgeValuesMatchPrintf) {
  const double edges[] = {
      0.0, -0.0, 1.0, -1.0, 0.5, 1e-10, -1e-10, 5e-11, -5e-11, 4.9999999999e-11,
      0.00048828125,         // 2^-11: a tie at the tenth decimal, rounds to even
      0.00146484375,         // 3 * 2^-11: a tie that rounds up
      1.00000000005, 2.5e-11, 123456.78901234567, 1e15, 1e16 + 2, 9007199254740993.0,
      18446744073709549568.0,  // just below 2^64
      18446744073709551616.0,  // 2^64
      1e20, 1e114, -1e114, 359.99999999995, 999999.99999999995,
      std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(), 1.0 / 3.0, 2.0 / 3.0, 10.0 / 3.0,
  };
  for (double v : edges) EXPECT_EQ(ourText(v), printfText(v)) << std::hexfloat << v;
}

TEST(FormatFixed10, EveryTieAtTheTenthDecimalRoundsLikePrintf) {
  // k * 2^-11 for odd k: the eleventh decimal is a 5 followed by zeros.
  for (int k = -200001; k <= 200001; k += 2) {
    double v = std::ldexp(static_cast<double>(k), -11);
    ASSERT_EQ(ourText(v), printfText(v)) << v;
  }
}

TEST(FormatFixed10, TiesAtEveryMagnitudeRoundLikePrintf) {
  // Odd multiples of 2^-11 up to 2^30, where the digits come from the
  // mantissa's high bits and the rounding carry is widest.
  std::mt19937_64 random(5);
  for (int i = 0; i < 200000; ++i) {
    const int bits = 18 + static_cast<int>(random() % 23);
    const double v = std::ldexp(static_cast<double>((random() & ((1ULL << bits) - 1)) | 1), -11);
    ASSERT_EQ(ourText(v), printfText(v)) << std::hexfloat << v;
    ASSERT_EQ(ourText(-v), printfText(-v)) << std::hexfloat << -v;
  }
}

TEST(FormatFixed10, EveryDigitCountAndCarryMatchesPrintf) {
  // Around each power of ten the whole part gains a digit, and just below it
  // less half a unit of the tenth decimal the fraction carries into it.
  for (int k = -12; k <= 22; ++k) {
    const double power = std::pow(10.0, k);
    for (double centre : {power, power - 5e-11, power + 5e-11, 2 * power, 9.5 * power}) {
      double v = centre;
      for (int step = 0; step < 40; ++step) v = std::nextafter(v, 0.0);
      for (int step = 0; step < 80; ++step, v = std::nextafter(v, 1e300)) {
        ASSERT_EQ(ourText(v), printfText(v)) << std::hexfloat << v;
        ASSERT_EQ(ourText(-v), printfText(-v)) << std::hexfloat << -v;
      }
    }
  }
}

// Exhaustive, since each lane split is exact only over its range, in ten
// slices that run side by side. The expected digits count up like an
// odometer, the last digit in the highest byte. The sixteen digits take each
// value in both halves, beside another one.
class EightDigits : public testing::TestWithParam<std::uint32_t> {};

TEST_P(EightDigits, EveryValueOfASliceBelowTenPow8) {
  constexpr std::uint32_t SLICE = 10000000;
  const std::uint32_t begin = GetParam() * SLICE;
  char odometer[9];
  std::snprintf(odometer, sizeof odometer, "%08u", begin);
  for (std::uint32_t n = begin; n < begin + SLICE; ++n) {
    std::uint64_t expected;
    std::memcpy(&expected, odometer, 8);
    if constexpr (std::endian::native == std::endian::big) expected = __builtin_bswap64(expected);
    ASSERT_EQ(eightDigits(n), expected) << n;
    const SixteenDigits digits = sixteenDigits(n, 99999999 - n);
    ASSERT_EQ(digits.first, expected) << n;
    ASSERT_EQ(digits.last, eightDigits(99999999 - n)) << n;
    for (int k = 7; k >= 0 && ++odometer[k] > '9'; --k) odometer[k] = '0';
  }
}

INSTANTIATE_TEST_SUITE_P(Slices, EightDigits, testing::Range<std::uint32_t>(0, 10));

TEST(FormatFixed10, RandomValuesMatchPrintf) {
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> angle(0.0, 1100000.0);
  std::uniform_real_distribution<double> small(-50.0, 50.0);
  std::uniform_int_distribution<int> exponent(-80, 70);
  for (int i = 0; i < 1000000; ++i) {
    // Any bit pattern that is finite, values of the sizes moves carry, and
    // values spread over many binades.
    double raw = std::bit_cast<double>(random());
    double values[] = {fitsNumberText(raw) ? raw : 1.5, angle(random), small(random),
                       std::ldexp(small(random), exponent(random))};
    for (double v : values) ASSERT_EQ(ourText(v), printfText(v)) << std::hexfloat << v;
  }
}

TEST(FormatFixed10, ValuesTooLongForTheBufferDoNotFit) {
  const double largest = std::nextafter(1e115, 0.0);
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {9.99e114, largest, -largest, 0.0, -0.0}) EXPECT_TRUE(fitsNumberText(v)) << v;
  for (double v : {1e115, -1e115, -1e300, std::numeric_limits<double>::max(), inf, -inf,
                   std::nan(""), -std::nan("")})
    EXPECT_FALSE(fitsNumberText(v)) << v;
  EXPECT_EQ(printfText(-largest).size(), NUMBER_TEXT_CAPACITY - 1);
  EXPECT_EQ(ourText(-largest), printfText(-largest));
}

}  // namespace format

namespace format {

TEST(ShortestText, ReadsBackWithoutAnExponent) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.01, "0.01"}, {125, "125"}, {-0.1, "-0.1"}, {1e20, "100000000000000000000"}, {3e-7, "0.0000003"}};
  for (const auto& c : cases) EXPECT_EQ(shortestText(c.value), c.text) << c.value;
}

}  // namespace format
