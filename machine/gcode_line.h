// One G-code line read as a RepRap firmware (Marlin) reads it: a command,
// its parameter words with their text and values, the comment, and what
// about the line a rewrite of it could not keep (a line number, a checksum,
// words run together).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace machine {

struct Word {
  char letter = 0;        // upper case; 0 for a word that does not begin with a letter
  std::string_view text;  // as written, the other blanks at its ends trimmed
  double value = 0;       // the number after the letter, as strtod reads it; 0 without one
  bool runIn = false;     // no blank before it: the "Y5" of "X10Y5", the "X10" of "G1X10"
};

struct GcodeLine {
  char letter = 0;   // 'G', 'M' or 'T'; 0 when the line holds no command
  int number = -1;   // G01 -> 1
  int subcode = -1;  // G92.1 -> 1; -1 without a point
  std::string_view command;  // the command's text, "G01"
  std::vector<Word> words;   // the parameters, in their order
  std::string_view comment;  // from the first ';' to the end; empty without one
  bool numbered = false;     // an N line number stands before the command
  bool checksummed = false;  // a '*' before the comment
  bool runTogether = false;  // a word holds more than one letter and its number
  // The last word of each letter, which is the one that counts.
  std::uint32_t present = 0;
  std::array<double, 26> values{};

  bool is(char commandLetter, int commandNumber) const {
    return letter == commandLetter && number == commandNumber && subcode < 0;
  }
  bool has(char parameter) const { return (present >> (parameter - 'A')) & 1u; }
  double value(char parameter) const { return values[parameter - 'A']; }
  double valueOr(char parameter, double otherwise) const {
    return has(parameter) ? value(parameter) : otherwise;
  }
};

// Reads `text` into `line`. Words are separated by spaces and tabs; a ';'
// starts the comment, even inside a word; an N and digits standing first
// are a line number, the command following; letters are read in either
// case; a letter straight after a parameter's number starts another
// parameter. The command is a letter, digits and perhaps a point and
// digits; anything else after them but a parameter makes it no command.
// False when the line holds no command.
bool readGcodeLine(std::string_view text, GcodeLine& line);

// The number at the start of `text` as strtod reads it (decimal or
// hexadecimal, exponent, inf and nan, blanks before it), and where it ends;
// 0 and the start when there is none.
double readNumber(std::string_view text, std::size_t& length);

// `text` without the blanks (space, tab, CR, LF, form feed, vertical tab) at
// its ends.
std::string_view trimBlanks(std::string_view text);

}  // namespace machine
