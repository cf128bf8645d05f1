/*
 * Splits one line into its command and a table of parameter values. The end is first pulled in to
 * before any comment or checksum, then a single pointer moves forward over the line number, the
 * command, the subcode and the parameters. Numbers go through a fast reader that hands rare forms
 * to a slower one.
 */
#include "view/gcode_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "converter/number_reading.h"

namespace view {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isLetter(char c) { c = upper(c); return c >= 'A' && c <= 'Z'; }

// Reads the number at `p` as strtod would (sign, decimal or hexadecimal form,
// exponent), within [p, end). Returns the first byte after it; p when there
// is none.
const char* readNumber(const char* p, const char* end, double& value) {
  const char* q = p;
  if (q < end && (*q == '+' || *q == '-')) ++q;
  // from_chars would read "0x10" as 0 and stop at the x, so this form must be spotted first.
  bool hex = end - q > 1 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X');
  if (!hex) {
    // from_chars takes no leading '+', so it is skipped here; the next line keeps "+-1" from
    // passing as -1.
    const char* digits = p < end && *p == '+' ? p + 1 : p;
    if (digits < end && *digits == '-' && p != digits) return p;  // "+-1"
    auto [after, error] = std::from_chars(digits, end, value);
    if (error == std::errc()) return after;
    if (error != std::errc::result_out_of_range) return p;
  }
  // Hexadecimal floating point, overflow and underflow are rare enough
  // for the slower reader.
  return ::readNumber(p, end, value);
}

}  // namespace

bool readGcodeLine(std::string_view text, GcodeLine& line) {
  line = GcodeLine{};
  const char* p = text.data();
  const char* end = p + text.size();
  if (const void* c = std::memchr(p, ';', text.size())) end = static_cast<const char*>(c);
  if (const void* c = std::memchr(p, '*', end - p)) end = static_cast<const char*>(c);
  while (p < end && isBlank(*p)) ++p;
  if (p < end && upper(*p) == 'N' && p + 1 < end && (isDigit(p[1]) || p[1] == '-')) {
    ++p;
    if (*p == '-') ++p;
    while (p < end && isDigit(*p)) ++p;
    while (p < end && isBlank(*p)) ++p;
  }
  if (p + 1 >= end) return false;
  char letter = upper(*p);
  if ((letter != 'G' && letter != 'M' && letter != 'T') || !isDigit(p[1])) return false;
  line.letter = letter;
  int number = 0;
  // The cap keeps a long run of digits from overflowing int: G99999999 reads as 100000.
  for (++p; p < end && isDigit(*p); ++p) number = std::min(number * 10 + (*p - '0'), 100000);
  line.number = number;
  if (p + 1 < end && *p == '.' && isDigit(p[1])) {
    line.subcode = 0;
    for (++p; p < end && isDigit(*p); ++p) line.subcode = (line.subcode * 10 + (*p - '0')) % 10000;
  }
  while (p < end) {
    if (!isLetter(*p)) {
      ++p;
      continue;
    }
    int index = upper(*p) - 'A';
    double value = 0;
    const char* after = readNumber(p + 1, end, value);
    // With no number after the letter, value stays 0 and the letter still counts as present. In
    // "X1.5Y-2" the number ends at Y, where the next round starts.
    p = after == p + 1 ? p + 1 : after;
    if (std::isfinite(value)) {
      line.present |= 1u << index;
      line.values[index] = value;
    } else {
      // Clears what an earlier word may have set: after "X1 Xinf" the line has no X.
      line.present &= ~(1u << index);
    }
  }
  return true;
}

}  // namespace view
