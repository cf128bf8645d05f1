// A line's words as the converter reads them, on both sides of the checks:
// one parameter to each word between blanks. Firmware reads "X10Y5" as X10
// and Y5; the converter takes X10 and carries nothing of "Y5", so the checks
// do the same, knowingly (a limit of the converter, named in the README),
// rather than fault every such line. Likewise a command other than a move
// with a parameter run into it ("G91G1", which firmware runs as G91) is no
// command to the converter, nor to the checks.
#pragma once

#include <string_view>

#include "machine/gcode_line.h"

namespace physical {

// Reads `text` into `line` without the parameters run into a word before
// them (keeping the one run into a command, "G1X10", which the converter
// refuses). False when the line holds no command, or a command other than
// a move with a parameter run into it.
bool readAsConverted(std::string_view text, machine::GcodeLine& line);

// A G0 to G3 command with its first parameter run into it, "G1X10".
bool isRunTogetherMove(const machine::GcodeLine& line);

}  // namespace physical
