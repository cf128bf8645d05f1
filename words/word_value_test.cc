#include "words/word_value.h"

#include "numbers/number_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace words {

namespace {

// glibc's atof where the C library is glibc; elsewhere the reader held to its
// values by the NumberReading tests, since other C runtimes read
// hexadecimal, inf and nan otherwise.
double referenceAtof(const char* text) {
#ifdef __GLIBC__
  return std::atof(text);
#else
  return numberValue(text);
#endif
}

}  // namespace

TEST(WordValue, ReadsLikeAtofFromTheSecondCharacter) {
  struct Case {
    const char* word;
    double value;
  } cases[] = {
      {"X10", 10},    {"Y-.74", -0.74}, {"E", 0},       {"X", 0},        {"Xabc", 0},
      {"X0x1p3", 8},  {"X\t5", 5},      {"X1.5abc", 1.5}, {"E-2", -2},   {"X1e3", 1000},
      {"Z0.3", 0.3},  {"F+7", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(wordValue(c.word), c.value) << c.word;
  EXPECT_TRUE(std::isinf(wordValue("Xinf")));
  EXPECT_TRUE(std::isnan(wordValue("Xnan")));
  std::string digits = "X" + std::string(10000, '1');
  EXPECT_EQ(wordValue(digits), referenceAtof(digits.c_str() + 1));
}

// The reader takes sixteen bytes at a time: every length up to and past
// that window, with and without a sign, a point at every place, leading
// zeros, and what may follow the digits.
TEST(WordValue, EveryLengthAroundTheSixteenByteWindowReadsAsAtofDoes) {
  std::mt19937_64 random(7);
  const char* signs[] = {"", "-", "+"};
  const std::string ends[] = {"", " ", "e", "E2", "x", "X", ".", "..5", "*", ";c", std::string(1, '\0')};
  for (const char* sign : signs) {
    for (int length = 1; length <= 20; ++length) {
      for (int point = -1; point <= length; ++point) {
        for (const std::string& end : ends) {
          for (int round = 0; round < 20; ++round) {
            std::string text = "X";
            text += sign;
            for (int d = 0; d <= length; ++d) {
              if (d == point) text += '.';
              if (d == length) break;
              // Leading zeros and nines as often as any digit.
              const int kind = static_cast<int>(random() % 4);
              text += kind == 0 ? '0' : kind == 1 ? '9' : static_cast<char>('0' + random() % 10);
            }
            text += end;
            const double expected = referenceAtof(text.c_str() + 1);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(wordValue(text)),
                      std::bit_cast<std::uint64_t>(expected))
                << text;
          }
        }
      }
    }
  }
}

TEST(WordValue, MantissasAroundTwoToThe53ReadAsAtofDoes) {
  // 2^53 = 9007199254740992: the largest integer every smaller one of which
  // a double holds exactly.
  for (std::uint64_t m = 9007199254740992 - 50; m <= 9007199254740992 + 50; ++m) {
    std::string digits = std::to_string(m);
    for (std::size_t point = 0; point <= digits.size(); ++point) {
      std::string text = "X";
      text.append(digits, 0, point);
      text += '.';
      text.append(digits, point);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(wordValue(text)),
                std::bit_cast<std::uint64_t>(referenceAtof(text.c_str() + 1)))
          << text;
    }
  }
}

// A word is a view into its line: the reader must not look past it, so that
// the byte after a word never changes its value.
TEST(WordValue, ReadsNoByteAfterTheWord) {
  const std::string line = "X12.5678912345678901 Y3";
  for (std::size_t size = 1; size <= line.size(); ++size) {
    const std::string alone = line.substr(0, size);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(wordValue(std::string_view(line).substr(0, size))),
              std::bit_cast<std::uint64_t>(referenceAtof(alone.c_str() + 1)))
        << alone;
  }
}

TEST(WordValue, PlainDecimalsReadBitForBitAsAtofDoes) {
  std::mt19937_64 random(42);
  const char* suffixes[] = {"", "", "", "abc", ".", "e", "e5", "E-3", "x", ";", "\t", "5e", "p1"};
  for (int i = 0; i < 1000000; ++i) {
    std::string text = "X";
    switch (random() % 4) {
      case 0: text += '-'; break;
      case 1: text += '+'; break;
      default: break;
    }
    int whole = static_cast<int>(random() % 10), fraction = static_cast<int>(random() % 24);
    for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
    if (random() % 8 != 0) text += '.';
    for (int d = 0; d < fraction; ++d) text += static_cast<char>('0' + random() % 10);
    text += suffixes[random() % (sizeof suffixes / sizeof *suffixes)];
    double expected = referenceAtof(text.c_str() + 1);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(wordValue(text)), std::bit_cast<std::uint64_t>(expected))
        << text;
  }
}

}  // namespace words
