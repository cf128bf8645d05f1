// The words of one G-code line as the machine that runs it reads them.
#pragma once

#include <string_view>
#include <vector>

namespace physical {

struct GcodeWords {
  bool numbered = false;                     // a line number ("N12") stands first
  std::string_view command;                  // the first word after it; empty for an empty line
  std::vector<std::string_view> parameters;  // the words after it, up to the comment
  std::vector<std::string_view> comment;     // from the first ';' on
};

// Splits a trimmed line at spaces and tabs (several in a row count as one),
// each word after the command trimmed of the other blanks. The comment runs
// from the first ';' on, even inside a word.
void readWords(std::string_view trimmedLine, GcodeWords& words);

// True when `word` is the command `letter` `number` as firmware reads it: the
// letter in either case, the number with any leading zeros ("g01" is G1).
bool isCommand(std::string_view word, char letter, int number);

// A G0 to G3 command with its first parameter run into it, "G1X10".
bool isRunTogetherMove(std::string_view word);

// Follows the mode that command `c` sets, G90/G91 (moves and extrusion) or
// M82/M83 (extrusion), as both machines do. False for any other command.
template <class Machine>
bool followMoveMode(Machine& machine, std::string_view c) {
  if (isCommand(c, 'G', 90)) {
    machine.relativeMoves = machine.relativeExtrusion = false;
  } else if (isCommand(c, 'G', 91)) {
    machine.relativeMoves = machine.relativeExtrusion = true;
  } else if (isCommand(c, 'M', 82)) {
    machine.relativeExtrusion = false;
  } else if (isCommand(c, 'M', 83)) {
    machine.relativeExtrusion = true;
  } else {
    return false;
  }
  return true;
}

// A word's letter, in upper case.
char letterOf(std::string_view word);

// The parameter word of `letter` (either case) that counts, the last one, or
// null when the line has none.
const std::string_view* lastWord(const GcodeWords& words, char letter);

bool hasWord(const GcodeWords& words, char letter);

// The number a parameter word carries: the text after its letter, read as C's
// atof reads it (0 when there is no number).
double numberOf(std::string_view word);

// The number of the last `letter` word, or `otherwise` when there is none.
double valueOr(const GcodeWords& words, char letter, double otherwise);

// What a move's E, Z and F words do. They mean the same to the Cartesian
// machine and to the polar one, whatever X and Y mean there.
struct OtherAxesMove {
  bool extrudes = false;  // the line has an E word
  double extruder = 0;    // its number
  double filament = 0;    // what the line feeds: an amount, or to a position
  double zChange = 0;
};

// Takes `machine`'s extruder, Z and feed where the words send them, by its
// relativeMoves (G91) and relativeExtrusion (M83 or G91) modes.
template <class Machine>
OtherAxesMove moveOtherAxes(Machine& machine, const GcodeWords& words) {
  OtherAxesMove move;
  if (const std::string_view* e = lastWord(words, 'E')) {
    move.extrudes = true;
    move.extruder = numberOf(*e);
    move.filament = machine.relativeExtrusion ? move.extruder : move.extruder - machine.extruder;
    machine.extruder = machine.relativeExtrusion ? machine.extruder + move.extruder : move.extruder;
  }
  if (const std::string_view* z = lastWord(words, 'Z')) {
    const double target = machine.relativeMoves ? machine.z + numberOf(*z) : numberOf(*z);
    move.zChange = target - machine.z;
    machine.z = target;
  }
  if (const std::string_view* f = lastWord(words, 'F')) machine.feed = numberOf(*f);
  return move;
}

}  // namespace physical
