/*
 * Holds readNumber and numberValue to exact results: the bits of the double and, for readNumber,
 * the bytes consumed. A table of written-out cases does not depend on the C library; where that is
 * glibc, texts strung together at random are also compared with its own strtod. Both go through
 * readingOf, which turns a call's result into integers. Another test cuts texts short by the end
 * pointer or the string_view's length.
 */
#include "numbers/number_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace {

struct Reading {
  // Bits rather than a double, since a NaN is unequal even to itself and -0 equals 0.
  std::uint64_t bits;
  std::size_t length;  // bytes read
};

Reading readingOf(const std::string& text) {
  double value;
  const char* after = readNumber(text.data(), text.data() + text.size(), value);
  return {std::bit_cast<std::uint64_t>(value), static_cast<std::size_t>(after - text.data())};
}

// All exponent bits and the top mantissa bit; the cases OR a payload into the bits below.
constexpr std::uint64_t QUIET_NAN = 0x7FF8000000000000;
constexpr std::uint64_t INF = 0x7FF0000000000000;
constexpr std::uint64_t NEGATIVE = 0x8000000000000000;

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

// What glibc's strtod gives, written out, so that a system whose C library
// reads numbers otherwise is held to the same values.
TEST(NumberReading, ReadsAsGlibcStrtod) {
  // In nan(08) the leading 0 means octal, where 8 is no digit: the payload is dropped, yet all 7
  // bytes are read. The payload 2^64 saturates to all ones and is masked to the 51 bits under the
  // quiet bit. 0x1p-1075 is half the smallest subnormal and rounds to even, 0; 0x1.8p-1075 is
  // three quarters of it and rounds up to bits 1.
  struct Case {
    const char* text;
    std::uint64_t bits;
    std::size_t length;
  } cases[] = {
      {" \t\n\v\f\r5", bitsOf(5), 7}, {"+.5", bitsOf(0.5), 3}, {"-0", NEGATIVE, 2},
      {"0.1", 0x3FB999999999999A, 3}, {"1.e5", bitsOf(1e5), 4}, {"12abc", bitsOf(12), 2},
      {"123456789012345678901234567890", 0x45F8EE90FF6C373E, 30},
      // No number: 0, nothing read.
      {"", 0, 0}, {"-", 0, 0}, {"+-1", 0, 0}, {".", 0, 0}, {"-.e1", 0, 0}, {"e5", 0, 0},
      {"in", 0, 0}, {"na", 0, 0}, {" ", 0, 0},
      // An exponent without digits is not read.
      {"1e", bitsOf(1), 1}, {"1e+", bitsOf(1), 1}, {"1E-x", bitsOf(1), 1},
      // Hexadecimal.
      {"0x1p3", bitsOf(8), 5}, {"0X1.8P+1", bitsOf(3), 8}, {"0x.8", bitsOf(0.5), 4},
      {"-0x10", bitsOf(-16), 5}, {"0x1p", bitsOf(1), 3}, {"0xAbp-4", bitsOf(10.6875), 7},
      {"0x", 0, 1}, {"0x.p1", 0, 1}, {"0xg", 0, 1}, {"-0x", NEGATIVE, 2}, {"0x-1", 0, 1},
      // Infinities and NaNs, the payload of "nan(...)" in the mantissa.
      {"inf", INF, 3}, {"INFINITY", INF, 8}, {"infinit", INF, 3}, {"-Inf", INF | NEGATIVE, 4},
      {"nan", QUIET_NAN, 3}, {"-nan", QUIET_NAN | NEGATIVE, 4}, {"NaN(123)", QUIET_NAN | 123, 8},
      {"nan(0x1f)", QUIET_NAN | 0x1F, 9}, {"nan(017)", QUIET_NAN | 15, 8},
      {"nan(abc)", QUIET_NAN, 8}, {"nan(08)", QUIET_NAN, 7}, {"nan()", QUIET_NAN, 5},
      {"nan(", QUIET_NAN, 3}, {"nan(1 2)", QUIET_NAN, 3}, {"nan(_x)", QUIET_NAN, 7},
      {"nan(18446744073709551616)", 0x7FFFFFFFFFFFFFFF, 25},
      // Past the range and below it.
      {"1e400", INF, 5}, {"-1e400", INF | NEGATIVE, 6}, {"1e-400", 0, 6}, {"-1e-400", NEGATIVE, 7},
      {"2e-324", 0, 6}, {"3e-324", 1, 6}, {"0.000001e-318", 0, 13}, {"1000e306", INF, 8},
      {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFF, 22}, {"1.7976931348623159e308", INF, 22},
      {"1e99999999999999999999", INF, 22}, {"1e-99999999999999999999", 0, 23}, {"0e99999", 0, 7},
      {"0x1p1024", INF, 8}, {"0x1p-1075", 0, 9}, {"0x1.8p-1075", 1, 11}, {"0x.01p1033", INF, 10},
      {"0x1.fffffffffffff8p1023", INF, 23},
  };
  for (const Case& c : cases) {
    const Reading r = readingOf(c.text);
    EXPECT_EQ(r.bits, c.bits) << c.text;
    EXPECT_EQ(r.length, c.length) << c.text;
    EXPECT_EQ(bitsOf(numberValue(c.text)), c.bits) << c.text;
  }
}

// Reads only up to the end it is given.
TEST(NumberReading, StopsAtTheEndGiven) {
  const std::string text = "0x1p3";
  // The bytes past size are still in the buffer, so reading on would carry the result beyond the
  // limit.
  for (std::size_t size = 0; size <= text.size(); ++size) {
    double value;
    const char* after = readNumber(text.data(), text.data() + size, value);
    EXPECT_LE(after, text.data() + size);
  }
  // Cut before the closing parenthesis, so the payload is not read.
  EXPECT_EQ(bitsOf(numberValue(std::string_view("nan(5)", 5))), QUIET_NAN);
  EXPECT_EQ(numberValue(std::string_view("1e30", 3)), 1e3);
  // Cut to infin, which matches only the short word.
  EXPECT_EQ(bitsOf(numberValue(std::string_view("infinity", 5))), INF);
}

#ifdef __GLIBC__
// Texts made of the pieces numbers are made of, read as glibc reads them:
// the same bits, and the same number of bytes read.
TEST(NumberReading, RandomTextsReadBitForBitAsStrtodDoes) {
  // Pieces join into whole words and broken ones: inf and inity make infinity, inf and INIT only
  // inf.
  const char* pieces[] = {" ", "\t", "-", "+", ".", "0", "1", "5", "9", "0000", "99999999",
                          "e", "E", "e-", "e+3", "e400", "e-330", "x", "0x", "0X", "p", "P",
                          "p-1074", "p1023", "a", "F", "inf", "INIT", "inity", "nan", "(", ")",
                          "_", "z", "123456789", "1e-323", "17976931348623158"};
  std::mt19937_64 random(19);
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 8);
    for (int p = 0; p < count; ++p) text += pieces[random() % std::size(pieces)];
    char* end = nullptr;
    // No piece holds a null byte, so strtod sees the whole text, as readNumber does.
    const double expected = std::strtod(text.c_str(), &end);
    const Reading r = readingOf(text);
    // ASSERT ends the test at the first mismatch, with its text printed.
    ASSERT_EQ(r.bits, bitsOf(expected)) << text;
    ASSERT_EQ(r.length, static_cast<std::size_t>(end - text.c_str())) << text;
  }
}
#else
// The same test name, so that it is reported as skipped rather than absent.
TEST(NumberReading, RandomTextsReadBitForBitAsStrtodDoes) {
  GTEST_SKIP() << "compared with glibc's strtod only where the C library is glibc; "
                  "the cases above hold its values";
}
#endif

}  // namespace
