#include "numbers/number_reading.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  c = lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}
bool isNameChar(char c) { return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_'; }

// True when [p, end) starts with `word`, letters in either case.
bool startsWithWord(const char* p, const char* end, std::string_view word) {
  if (end - p < static_cast<std::ptrdiff_t>(word.size())) return false;
  for (char c : word)
    if (lower(*p++) != c) return false;
  return true;
}

// strtoull's value of the whole of [p, end) in base 0 (a "0x" prefix for
// hexadecimal, a leading 0 for octal), saturated; false when some of it is
// not a digit of that base.
bool readPayload(const char* p, const char* end, std::uint64_t& payload) {
  unsigned base = 10;
  if (end - p > 2 && p[0] == '0' && lower(p[1]) == 'x' && hexDigit(p[2]) >= 0) {
    base = 16;
    p += 2;
  } else if (end - p > 0 && p[0] == '0') {
    base = 8;
  }
  payload = 0;
  bool saturated = false;
  for (; p < end; ++p) {
    const int digit = hexDigit(*p);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) return false;
    const std::uint64_t limit = (std::numeric_limits<std::uint64_t>::max() - digit) / base;
    saturated = saturated || payload > limit;
    payload = payload * base + static_cast<unsigned>(digit);
  }
  if (saturated) payload = std::numeric_limits<std::uint64_t>::max();
  return true;
}

// "nan" and what follows it at `p` (just past the three letters).
const char* readNan(const char* p, const char* end, double& value) {
  std::uint64_t bits = 0x7FF8000000000000;  // the quiet NaN of NAN
  if (p < end && *p == '(') {
    const char* close = p + 1;
    while (close < end && isNameChar(*close)) ++close;
    if (close < end && *close == ')') {
      std::uint64_t payload;
      // The payload fills the mantissa below the quiet bit.
      if (readPayload(p + 1, close, payload)) bits |= payload & 0x0007FFFFFFFFFFFF;
      p = close + 1;
    }
  }
  value = std::bit_cast<double>(bits);
  return p;
}

// Whether a number that from_chars found out of range is too large (rather
// than too small): the position of its first significant digit plus its
// exponent. `radixBits` is 0 for decimal, 4 for hexadecimal digits.
bool isTooLarge(const char* p, const char* end, int radixBits) {
  long magnitude = 0;
  bool significant = false;
  for (; p < end && (hexDigit(*p) >= 0 && (radixBits || isDigit(*p))); ++p) {
    significant = significant || *p != '0';
    if (significant) ++magnitude;
  }
  if (p < end && *p == '.') {
    for (++p; p < end && (hexDigit(*p) >= 0 && (radixBits || isDigit(*p))); ++p) {
      if (significant) break;
      if (*p != '0') significant = true;
      else --magnitude;
    }
    while (p < end && (hexDigit(*p) >= 0 && (radixBits || isDigit(*p)))) ++p;
  }
  if (radixBits) magnitude *= radixBits;
  if (p < end && lower(*p) == (radixBits ? 'p' : 'e')) {
    ++p;
    const bool negative = p < end && *p == '-';
    p += p < end && (*p == '-' || *p == '+');
    long exponent = 0;
    for (; p < end && isDigit(*p); ++p) exponent = exponent < 100000000 ? exponent * 10 + (*p - '0') : exponent;
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

// The digits at `p` (sign and "0x" already read) through from_chars, which
// is correctly rounded; false when there is no number there.
bool readDigits(const char*& p, const char* end, std::chars_format format, double& value) {
  const auto [after, error] = std::from_chars(p, end, value, format);
  if (error == std::errc::invalid_argument) return false;
  if (error == std::errc::result_out_of_range)
    value = isTooLarge(p, end, format == std::chars_format::hex ? 4 : 0)
                ? std::numeric_limits<double>::infinity()
                : 0.0;
  p = after;
  return true;
}

}  // namespace

const char* readNumber(const char* begin, const char* end, double& value) {
  value = 0;
  const char* p = begin;
  while (p < end && isSpace(*p)) ++p;
  const bool negative = p < end && *p == '-';
  p += p < end && (*p == '-' || *p == '+');
  double magnitude;
  if (p < end && (isDigit(*p) || *p == '.')) {
    if (end - p > 1 && p[0] == '0' && lower(p[1]) == 'x') {
      const char* digits = p + 2;
      // "0x" with no hexadecimal digit after it is the number 0.
      const bool hex = digits < end && (hexDigit(*digits) >= 0 || *digits == '.') &&
                       readDigits(digits, end, std::chars_format::hex, magnitude);
      p = hex ? digits : p + 1;
      if (!hex) magnitude = 0;
    } else if (!readDigits(p, end, std::chars_format::general, magnitude)) {
      return begin;
    }
  } else if (startsWithWord(p, end, "inf")) {
    p += startsWithWord(p, end, "infinity") ? 8 : 3;
    magnitude = std::numeric_limits<double>::infinity();
  } else if (startsWithWord(p, end, "nan")) {
    p = readNan(p + 3, end, magnitude);
  } else {
    return begin;
  }
  value = negative ? -magnitude : magnitude;
  return p;
}

double numberValue(std::string_view text) {
  double value;
  readNumber(text.data(), text.data() + text.size(), value);
  return value;
}
