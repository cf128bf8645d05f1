// The pass over a file: the header, then every line trimmed, comment lines
// dropped (or kept, when asked) and moves rewritten.
#pragma once

#include <ctime>
#include <ostream>
#include <string>

#include "converter/conversion_options.h"
#include "converter/converted_header.h"  // VER_STRING
#include "words/line_reader.h"
#include "converter/machine_state.h"
#include "format/output_buffer.h"

namespace converter {

// The five header lines; the third carries `now` as ctime() writes it.
void writeHeader(format::OutputBuffer& out, std::time_t now);

// The lines of a G-code file's bytes, read as the pass reads them: checked
// for being text (see words::checkedText), and a line longer than the pass holds
// whole given in pieces.
words::LineReader gcodeLines(words::LineReader::Read source, std::size_t blockSize = 1 << 20);

// Converts every line of `in` into `out`, header first, and flushes `out`.
// Lines printed while words are ordered go to `console`. Returns a note for
// the console when the print looks sliced for a bed whose origin is not its
// centre, and "" otherwise: the run shows it once the file is complete. A
// line that cannot be converted, or a file that is not text, throws
// std::range_error naming the line; running out of memory,
// std::runtime_error naming it.
std::string convertLines(words::LineReader& in, format::OutputBuffer& out, MachineState& state,
                  std::ostream& console, std::time_t now, const ConversionOptions& options = {});

}  // namespace converter
