// One G-code line read as a printer's firmware reads it: a command and its
// parameter values, whatever their order or spacing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace view {

struct GcodeLine {
  char letter = 0;   // 'G', 'M' or 'T'; 0 when the line holds no command
  int number = -1;   // G01 -> 1
  int subcode = -1;  // G92.1 -> 1; -1 without a point
  std::uint32_t present = 0;  // one bit per parameter letter
  std::array<double, 26> values{};

  bool is(char commandLetter, int commandNumber) const {
    return letter == commandLetter && number == commandNumber && subcode < 0;
  }
  bool has(char parameter) const { return (present >> (parameter - 'A')) & 1u; }
  double value(char parameter) const { return values[parameter - 'A']; }
};

// Reads `text` into `line`. A ';' starts a comment and a '*' a checksum,
// both to the end; a leading N line number is skipped; letters are read in
// either case; a parameter repeated counts with its last value; a letter
// without a number reads 0; a value that is not a finite number leaves its
// letter out. False when the line holds no command.
bool readGcodeLine(std::string_view text, GcodeLine& line);

}  // namespace view
