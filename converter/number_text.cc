#include "converter/number_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t TEN_POW_10 = 10000000000ULL;

// Two decimal digits per table entry halve the divisions.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* writeDigits(std::uint64_t n, char* out) {
  char reversed[20];
  int len = 0;
  while (n >= 100) {
    const char* pair = DIGIT_PAIRS + 2 * (n % 100);
    n /= 100;
    reversed[len++] = pair[1];
    reversed[len++] = pair[0];
  }
  if (n >= 10) {
    reversed[len++] = DIGIT_PAIRS[2 * n + 1];
    reversed[len++] = DIGIT_PAIRS[2 * n];
  } else {
    reversed[len++] = static_cast<char>('0' + n);
  }
  while (len > 0) *out++ = reversed[--len];
  return out;
}

// Ten digits, zero padded.
char* writeFraction(std::uint64_t n, char* out) {
  for (int i = 8; i >= 0; i -= 2) {
    const char* pair = DIGIT_PAIRS + 2 * (n % 100);
    n /= 100;
    out[i] = pair[0];
    out[i + 1] = pair[1];
  }
  return out + 10;
}

// |value| * 10^10 rounded to the nearest integer, ties to even, computed
// exactly from the binary mantissa. Needs |value| < 2^64.
u128 scaledMagnitude(std::uint64_t bits) {
  const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((1ULL << 52) - 1);
  int exponent = -1074;
  if (biasedExponent != 0) {
    mantissa |= 1ULL << 52;
    exponent = biasedExponent - 1075;
  }
  if (exponent >= 0) return (static_cast<u128>(mantissa) << exponent) * TEN_POW_10;
  const int shift = -exponent;
  if (shift >= 128) return 0;  // below 2^-75: far under half of 10^-10
  const u128 scaled = static_cast<u128>(mantissa) * TEN_POW_10;
  u128 quotient = scaled >> shift;
  const u128 remainder = scaled - (quotient << shift);
  const u128 half = static_cast<u128>(1) << (shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1))) ++quotient;
  return quotient;
}

}  // namespace

bool fitsNumberText(double value) {
  // At most 115 integer digits, a sign, a point and ten decimals.
  return std::isfinite(value) && std::fabs(value) < 1e115;
}

std::size_t formatFixed10(double value, char* out) {
  if (!(std::fabs(value) < 18446744073709551616.0)) {  // 2^64, NaN and infinities too
    int len = std::snprintf(out, NUMBER_TEXT_CAPACITY, "%.10lf", value);
    return len < static_cast<int>(NUMBER_TEXT_CAPACITY) ? static_cast<std::size_t>(len)
                                                         : NUMBER_TEXT_CAPACITY - 1;
  }
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  char* p = out;
  if (bits >> 63) *p++ = '-';
  const u128 scaled = scaledMagnitude(bits);
  std::uint64_t whole, fraction;
  if ((scaled >> 64) == 0) {
    const std::uint64_t small = static_cast<std::uint64_t>(scaled);
    whole = small / TEN_POW_10;
    fraction = small % TEN_POW_10;
  } else {
    whole = static_cast<std::uint64_t>(scaled / TEN_POW_10);
    fraction = static_cast<std::uint64_t>(scaled % TEN_POW_10);
  }
  p = writeDigits(whole, p);
  *p++ = '.';
  p = writeFraction(fraction, p);
  *p = '\0';
  return static_cast<std::size_t>(p - out);
}

void appendFixed10(std::string& out, double value) {
  char text[NUMBER_TEXT_CAPACITY];
  out.append(text, formatFixed10(value, text));
}

double wordValue(std::string_view word) {
  if (word.size() <= 1) return 0.0;
  std::string_view text = word.substr(1);
  // atof needs a NUL-terminated copy; words are views into the line.
  char small[64];
  if (text.size() < sizeof small) {
    std::memcpy(small, text.data(), text.size());
    small[text.size()] = '\0';
    return std::atof(small);
  }
  return std::atof(std::string(text).c_str());
}
