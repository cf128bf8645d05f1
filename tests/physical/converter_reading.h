// A line's words as the converter reads them, on both sides of the checks:
// one parameter to each word between blanks. Firmware reads "X10Y5" as X10
// and Y5; the converter refuses a move, arc or G92 line with a letter inside
// a word, and a command it follows (a mode, G28, G92) with a parameter run
// into it ("G91G1", which firmware runs as G91). It reads such a word in any
// other line by its first parameter only, and a command other than those
// with a parameter run into it as no command, as the checks do.
#pragma once

#include <string_view>

#include "machine/gcode_line.h"

namespace physical {

// Reads `text` into `line` without the parameters run into a word before
// them (keeping the one run into a command the converter follows, "G1X10",
// which it refuses). False when the line holds no command, or a command other than
// a move with a parameter run into it.
bool readAsConverted(std::string_view text, machine::GcodeLine& line);

// A G0 to G3 command with its first parameter run into it, "G1X10".
bool isRunTogetherMove(const machine::GcodeLine& line);

// A command the converter rewrites or follows (G0 to G3, G17 to G19, G28,
// G90 to G92, M82, M83) with its first parameter run into it, "G91G1".
bool isRunTogetherCommand(const machine::GcodeLine& line);

}  // namespace physical
