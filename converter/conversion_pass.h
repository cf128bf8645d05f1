// The pass over a file: the header, then every line trimmed, comment lines
// dropped (or kept, when asked) and moves rewritten.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>

#include "converter/conversion_options.h"
#include "converter/converted_header.h"  // VER_STRING
#include "words/line_reader.h"
#include "converter/machine_state.h"
#include "converter/run_tally.h"
#include "format/output_buffer.h"

namespace converter {

// The five header lines; the third carries `now` as ctime() writes it. The
// options line follows when the options call for one.
void writeHeader(format::OutputBuffer& out, std::time_t now, const ConversionOptions& options = {});

// The lines of a G-code file's bytes, read as the pass reads them: checked
// for being text (see words::checkedText), and a line longer than the pass holds
// whole given in pieces.
words::LineReader gcodeLines(words::LineReader::Read source, std::size_t blockSize = 1 << 20);

// The same for bytes checked already: the rest of a file read on from a
// line's start.
words::LineReader gcodeLinesAfterCheck(words::LineReader::Read source);

// The lines of a chunk of whole lines, checked already, as the pass reads
// them; the chunk holds no line of 1 MiB.
words::LineReader chunkLines(std::string_view bytes);

// Converts every line of `in` into `out`, header first, and flushes `out`.
// Lines printed while words are ordered go to `console`. Returns a note for
// the console when the print looks sliced for a bed whose origin is not its
// centre, and "" otherwise: the run shows it once the file is complete. A
// line that cannot be converted, or a file that is not text, throws
// std::range_error naming the line; running out of memory,
// std::runtime_error naming it.
std::string convertLines(words::LineReader& in, format::OutputBuffer& out, MachineState& state,
                  std::ostream& console, std::time_t now, const ConversionOptions& options = {});

// Where a pass stands between two lines: the state they leave, how many
// lines were read, and what the run gathered from them.
struct PassPosition {
  MachineState state;
  std::int64_t lineNumber = 0;
  RunTally tally;
};

// How a pass over part of a file runs: `stateOnly` when only the position
// it ends at is wanted (OutputWanted::stateOnly); `stop`, when set, is
// looked at every few hundred lines and ends the pass with PassStopped.
struct PassControl {
  bool stateOnly = false;
  const std::atomic<bool>* stop = nullptr;
};

struct PassStopped {};

// The lines of `in` converted into `out` from `at`, which they move on: no
// header, no end of the pass. Throws as convertLines does; `at` then holds
// the empty-word lines counted up to the refusal.
void convertLinesFrom(words::LineReader& in, format::OutputBuffer& out, PassPosition& at,
                      std::ostream& console, const ConversionOptions& options, const PassControl& control = {});

// convertLinesFrom for a pass whose console lines are the run's: where it
// throws, the count of empty-word lines it had come to ends on `console`
// first.
void convertLinesEndingConsole(words::LineReader& in, format::OutputBuffer& out, PassPosition& at,
                               std::ostream& console, const ConversionOptions& options);

// A pass's first state: with --centre, the file's frame shifted so that the
// turntable's centre is at the given point.
void startFromCentre(MachineState& state, const ConversionOptions& options);

// The console's note once a pass has ended, from what it gathered: the
// print off the bed's centre, exact mode's moves without a feed; "" if none.
std::string passNote(const RunTally& tally, const ConversionOptions& options);

// Ends a pass that stands at `at`: the overrides in force are reset into
// `out` and the empty-word lines' count ends on `console`.
void finishLines(format::OutputBuffer& out, PassPosition& at, std::ostream& console,
                 const ConversionOptions& options);

}  // namespace converter
