#include "converter/conversion_pass.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "converter/move_converter.h"
#include "converter/refusal.h"
#include "words/long_line.h"
#include "words/move_kind.h"
#include "words/move_words.h"
#include "words/text_source.h"
#include "words/words.h"

namespace converter {

using format::OutputBuffer;
using words::Line;
using words::LineCommand;
using words::LineReader;
using words::NotText;
using words::checkedText;
using words::commandOf;
using words::isRewritten;
using words::letterOf;
using words::writeLongLine;

using words::trimView;
using words::trimLeftView;

void writeHeader(OutputBuffer& out, std::time_t now, const ConversionOptions& options) {
  // ctime's text ends in a line feed of its own, hence the empty fourth line.
  out.appendLines("; " + VER_STRING + "\n; \n; " + std::ctime(&now) + "\n; \n" + optionsLine(options));
}

// A line held whole: a longer one is passed through a piece at a time, or,
// if it is a move, refused.
constexpr std::size_t LONGEST_HELD_LINE = 1 << 20;

LineReader gcodeLines(LineReader::Read source, std::size_t blockSize) {
  return LineReader(checkedText(std::move(source)), blockSize, LONGEST_HELD_LINE);
}

LineReader gcodeLinesAfterCheck(LineReader::Read source) {
  return LineReader(std::move(source), 1 << 20, LONGEST_HELD_LINE);
}

LineReader chunkLines(std::string_view bytes) {
  return LineReader(words::readFromMemory(bytes), bytes.size() + 1, LONGEST_HELD_LINE);
}

namespace {

bool beginsWithCommandLetter(std::string_view word) {
  const char letter = letterOf(word);
  return letter == 'G' || letter == 'M' || letter == 'N';
}

// The command of a line too long to hold, read from its head; refused when
// it is a line the tool rewrites, or when its first word fills the head.
LineCommand commandOfLongLine(const Line& head) {
  const LineCommand command = commandOf(head.text);
  if (isRewritten(command) || command == LineCommand::NumberedMove || command == LineCommand::UnspacedMove ||
      command == LineCommand::ControlAfterCommand)
    refuseMove(head, Refusal::LongMoveLine);
  if (beginsWithCommandLetter(head.text) && head.text.find_first_of(" \t") == std::string_view::npos)
    refuseMove(head, Refusal::LongLineCommandUnread);
  return command;
}

void convertLine(const Line& line, MoveConverter& moves, OutputBuffer& out, const ConversionOptions& options) {
  if (!line.text.empty() && line.text.front() == ';') {
    if (options.exact) moves.readComment(line.text);
    if (line.text.starts_with("; bed_shape = ")) moves.readBed(line.text);
    // Hosts and printer screens read them: layer changes, times, thumbnails.
    if (options.keepComments) out.appendLine(line.text);
    return;
  }
  // Exact mode with --accel plans the acceleration itself.
  if (options.exact && line.text.starts_with("M20") && moves.readAcceleration(line.text)) return;
  const LineCommand command = commandOf(line.text);
  if (command == LineCommand::Other || !moves.convert(line, command)) out.appendLine(line.text);
}

// The long line's text as the output buffer takes it.
words::LongLineOut piecesInto(OutputBuffer& out) {
  return {[&out](std::string_view piece) { out.appendPiece(piece); },
          [&out](char c, std::uint64_t count) { out.appendRepeated(c, count); }};
}

void convertLongLine(LineReader& in, const Line& head, MoveConverter& moves, OutputBuffer& out,
                     const ConversionOptions& options) {
  if (head.text.front() == ';' && options.keepComments) {
    writeLongLine(in, head.text, piecesInto(out), head.number);
    return;
  }
  if (head.text.front() == ';') {
    // Read to its end here, so that a fault in it is counted on its line.
    for (std::string_view rest; in.lineIsCut() && in.nextPiece(rest);) {
    }
    return;
  }
  const LineCommand command = commandOfLongLine(head);
  // Only a mode is left to follow: such a line is written as it is.
  if (command != LineCommand::Other) moves.convert(head, command);
  writeLongLine(in, head.text, piecesInto(out), head.number);
}

std::string lineText(std::int64_t lineNumber) { return "line " + std::to_string(lineNumber) + ": "; }

}  // namespace

void convertLinesFrom(LineReader& in, OutputBuffer& out, PassPosition& at, std::ostream& console,
                      const ConversionOptions& options, const PassControl& control) {
  MoveConverter moves(at.state, out, console, options, &at.tally,
                      control.stateOnly ? OutputWanted::stateOnly : OutputWanted::lines);
  std::string_view raw;
  std::int64_t& lineNumber = at.lineNumber;
  std::int64_t reading = lineNumber + 1;  // the line being read or converted
  try {
    while (in.nextLine(raw)) {
      reading = ++lineNumber;
      if (control.stop != nullptr && lineNumber % 256 == 0 && control.stop->load(std::memory_order_relaxed))
        throw PassStopped{};
      if (in.lineIsCut()) {
        convertLongLine(in, {trimLeftView(raw), lineNumber}, moves, out, options);
      } else {
        convertLine({trimView(raw), lineNumber}, moves, out, options);
      }
      reading = lineNumber + 1;
    }
  } catch (const NotText& fault) {
    throw std::range_error(lineText(reading) + fault.what());
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(lineText(reading) + messageOf(Refusal::OutOfMemory));
  }
  moves.settleState();
}

void convertLinesEndingConsole(LineReader& in, OutputBuffer& out, PassPosition& at, std::ostream& console,
                               const ConversionOptions& options) {
  try {
    convertLinesFrom(in, out, at, console, options);
  } catch (...) {
    endEmptyWordLines(console, at.tally.emptyWordLines);
    throw;
  }
}

void finishLines(OutputBuffer& out, PassPosition& at, std::ostream& console, const ConversionOptions& options) {
  MoveConverter moves(at.state, out, console, options, &at.tally);
  moves.finishPass();
}

void startFromCentre(MachineState& state, const ConversionOptions& options) {
  if (!options.printer.centreGiven) return;
  // The file's frame is the slicer's: the turntable's centre is at --centre.
  state.frameShifted = true;
  state.frameOffset = {-options.printer.centreX, -options.printer.centreY};
}

std::string passNote(const RunTally& tally, const ConversionOptions& options) {
  // The centre given, the print is where the user put it.
  std::string note = options.printer.centreGiven ? "" : bedOriginNote(tally.extent, tally.bed);
  if (const std::uint64_t without = tally.movesWithoutFeed) {
    if (!note.empty()) note += "\n";
    note += "Note: " + std::to_string(without) + (without == 1 ? " move was" : " moves were") +
            " written without a feed, before the file's first F word: the printer runs them at its own last "
            "feed, not at a speed the slicer chose";
  }
  return note;
}

std::string convertLines(LineReader& in, OutputBuffer& out, MachineState& state,
                  std::ostream& console, std::time_t now, const ConversionOptions& options) {
  writeHeader(out, now, options);
  startFromCentre(state, options);
  PassPosition at;
  at.state = state;
  convertLinesEndingConsole(in, out, at, console, options);
  finishLines(out, at, console, options);
  state = at.state;
  out.flush();
  return passNote(at.tally, options);
}

}  // namespace converter
