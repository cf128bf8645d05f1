/*
 * Splits one line of text into a command and the parameters after it, without copying any text.
 * readGcodeLine cuts off the comment, then walks the words: readCommand takes the first one after
 * an optional line number, and readParameters takes what follows, including letters glued to the
 * command. Both fill the caller's GcodeLine, whose views point into the text passed in, so that
 * text must outlive them. Numbers go through this namespace's readNumber, which tries
 * std::from_chars first and leaves what that would read differently from strtod to a second
 * reader.
 */
#include "machine/gcode_line.h"

#include <charconv>
#include <string>

#include "numbers/number_reading.h"

namespace machine {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Only these two split a line; the wider set of isBlank is just trimmed off a word's ends, so
// "X1\fE2" stays one word.
bool isSeparator(char c) { return c == ' ' || c == '\t'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isLetter(char c) { c = upper(c); return c >= 'A' && c <= 'Z'; }

// Wants at least one digit and nothing else after the N, so "N5G1" is no line number and then
// fails as a command too.
bool isLineNumber(std::string_view word) {
  if (word.size() < 2 || upper(word[0]) != 'N') return false;
  for (char c : word.substr(1))
    if (!isDigit(c)) return false;
  return true;
}

// Reads the parameters of `word` from `at` on (a letter): one, and one more
// for every letter straight after a number.
void readParameters(std::string_view word, std::size_t at, bool runIn, GcodeLine& line) {
  while (at < word.size()) {
    std::size_t length = 0;
    // An E with digits after it belongs to the number: "X1E2" is X at 100, while in "Y-2E.3" the
    // number stops at -2 and E becomes a parameter.
    const double value = readNumber(word.substr(at + 1), length);
    std::size_t end = at + 1 + length;
    std::size_t next = end;
    while (next < word.size() && !isLetter(word[next])) ++next;
    if (next > end) next = word.size();  // anything else after the number ends the word's parameters
    const char letter = upper(word[at]);
    // From a letter to the next one or to the word's end, which is trimmed.
    line.words.push_back({letter, word.substr(at, next - at), value, runIn});
    // `at` is on a letter here, so the shift stays within 0 to 25; X sets bit 23.
    line.present |= 1u << (letter - 'A');
    line.values[letter - 'A'] = value;
    if (next < word.size()) line.runTogether = true;
    runIn = true;
    at = next;
  }
}

// Reads the command word; false when it is none.
bool readCommand(std::string_view word, GcodeLine& line) {
  if (word.size() < 2 || !isDigit(word[1])) return false;
  const char letter = upper(word[0]);
  if (letter != 'G' && letter != 'M' && letter != 'T') return false;
  std::size_t i = 1;
  int number = 0;
  for (; i < word.size() && isDigit(word[i]); ++i) {
    number = number * 10 + (word[i] - '0');
    // Checked at each digit, so `number` cannot overflow however long the word is.
    if (number > 9999) return false;
  }
  int subcode = -1;
  if (i + 1 < word.size() && word[i] == '.' && isDigit(word[i + 1])) {
    subcode = 0;
    // Keeps the last four digits, so ".12345" gives 2345 and a long subcode cannot overflow.
    for (++i; i < word.size() && isDigit(word[i]); ++i) subcode = (subcode * 10 + (word[i] - '0')) % 10000;
  }
  // The line's fields are written only after this last check, so a refused word leaves its letter
  // at 0.
  if (i < word.size() && !isLetter(word[i])) return false;
  line.letter = letter;
  line.number = number;
  line.subcode = subcode;
  line.command = word.substr(0, i);
  if (i < word.size()) {
    line.runTogether = true;
    readParameters(word, i, true, line);
  }
  return true;
}

}  // namespace

std::string_view trimBlanks(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

double readNumber(std::string_view text, std::size_t& length) {
  const char* p = text.data();
  const char* end = p + text.size();
  const char* digits = p < end && *p == '+' ? p + 1 : p;
  const bool hex = end - digits > 2 && (digits[0] == '-' ? digits + 2 < end && digits[1] == '0' &&
                                                               upper(digits[2]) == 'X'
                                                         : digits[0] == '0' && upper(digits[1]) == 'X');
  // from_chars would stop a hexadecimal number at its x, and with the plus skipped it would take
  // "+-5" for -5, which strtod does not.
  if (!hex && !(digits < end && *digits == '-' && digits != p)) {
    double value = 0;
    auto [after, error] = std::from_chars(digits, end, value);
    if (error == std::errc()) {
      // Counted from `p`, not `digits`, so that a skipped plus is part of the length.
      length = static_cast<std::size_t>(after - p);
      return value;
    }
  }
  // Hexadecimal numbers, blanks before the number, overflow and underflow
  // are rare enough for the slower reader.
  double value;
  length = static_cast<std::size_t>(::readNumber(p, end, value) - p);
  return value;
}

bool readGcodeLine(std::string_view text, GcodeLine& line) {
  line.letter = 0;
  line.number = line.subcode = -1;
  line.command = line.comment = {};
  line.words.clear();
  line.numbered = line.checksummed = line.runTogether = false;
  // Clearing the bits is what forgets an earlier line's parameters: `values` keeps its old
  // numbers, so an entry belongs to this line only where has() is true.
  line.present = 0;
  const std::size_t semicolon = text.find(';');
  if (semicolon != text.npos) {
    line.comment = trimBlanks(text.substr(semicolon));
    text = text.substr(0, semicolon);
  }
  bool first = true;
  for (std::size_t i = 0; i < text.size();) {
    if (isSeparator(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    bool star = false;
    for (; end < text.size() && !isSeparator(text[end]); ++end) star = star || text[end] == '*';
    std::string_view word = text.substr(i, end - i);
    i = end;
    if (first) {
      // A command word keeps its other blanks: "G0\r" is no command.
      if (!line.numbered && isLineNumber(word)) {
        line.numbered = true;
        continue;
      }
      first = false;
      if (!readCommand(word, line)) return false;
      continue;
    }
    if (star) line.checksummed = true;
    word = trimBlanks(word);
    // A lone "\r" at the line's end becomes empty here and is dropped.
    if (word.empty()) continue;
    if (isLetter(word[0]))
      readParameters(word, 0, false, line);
    else
      line.words.push_back({0, word, 0, false});  // no parameter: carried, never read
  }
  // Still 0 when there was nothing but blanks, a comment or a line number.
  return line.letter != 0;
}

}  // namespace machine
