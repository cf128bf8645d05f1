#include "converter/conversion_pass.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "converter/move_kind.h"
#include "converter/move_words.h"
#include "converter/long_line.h"
#include "converter/move_converter.h"
#include "converter/refusal.h"
#include "converter/text_source.h"
#include "words/byte_masks.h"
#include "words/words.h"

namespace converter {

using words::askByteMasks;
using words::trimView;
using words::trimLeftView;

void writeHeader(OutputBuffer& out, std::time_t now) {
  // ctime's text ends in a line feed of its own, hence the empty fourth line.
  out.appendLines("; " + VER_STRING + "\n; \n; " + std::ctime(&now) + "\n; \n");
}

namespace {

bool contains(std::string_view line, std::string_view part) {
  return line.find(part) != std::string_view::npos;
}

// The line holds "G92 " and "E0", anywhere: the extruder position is reset.
bool resetsExtruder(std::string_view line) {
  return askByteMasks(
      line,
      [](const auto& bytes) {
        // Bit i of a mask shifted right by k stands for byte i + k. A move
        // line has no space three bytes after its G: one test for most.
        const std::uint64_t gAndSpace = bytes.equalTo('G') & bytes.equalTo(' ') >> 3;
        if (gAndSpace == 0) return false;
        const std::uint64_t g92 = gAndSpace & bytes.equalTo('9') >> 1 & bytes.equalTo('2') >> 2;
        return g92 != 0 && (bytes.equalTo('E') & bytes.equalTo('0') >> 1) != 0;
      },
      [](std::string_view longLine) { return contains(longLine, "G92 ") && contains(longLine, "E0"); });
}

}  // namespace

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
  return LineReader(readFromMemory(bytes), bytes.size() + 1, LONGEST_HELD_LINE);
}

namespace {

bool beginsWithCommandLetter(std::string_view word) {
  const char letter = letterOf(word);
  return letter == 'G' || letter == 'M' || letter == 'N';
}

// The command of a line too long to hold, read from its head; refused when
// it is a line the tool rewrites, or when its first word fills the head.
LineCommand commandOfLongLine(std::string_view head, std::int64_t lineNumber) {
  const LineCommand command = commandOf(head);
  switch (command) {
    case LineCommand::Move:
    case LineCommand::ClockwiseArc:
    case LineCommand::CounterClockwiseArc:
    case LineCommand::SetPosition:
    case LineCommand::NumberedMove:
    case LineCommand::UnspacedMove: refuseMove(lineNumber, "move line longer than 1 MiB", head);
    default: break;
  }
  if (beginsWithCommandLetter(head) && head.find_first_of(" \t") == std::string_view::npos)
    refuseMove(lineNumber, "line longer than 1 MiB whose command cannot be read", head);
  return command;
}

void convertLine(std::string_view line, std::int64_t lineNumber, MoveConverter& moves, OutputBuffer& out,
                 MachineState& state, const ConversionOptions& options) {
  if (!line.empty() && line.front() == ';') {
    // Hosts and printer screens read them: layer changes, times, thumbnails.
    if (options.keepComments) out.appendLine(line);
    return;
  }
  if (resetsExtruder(line)) state.lastKnownE = 0;
  const LineCommand command = commandOf(line);
  if (command == LineCommand::Other || !moves.convert(line, command, lineNumber)) out.appendLine(line);
}

void convertLongLine(LineReader& in, std::string_view head, std::int64_t lineNumber, MoveConverter& moves,
                     OutputBuffer& out, MachineState& state, const ConversionOptions& options) {
  if (head.front() == ';' && options.keepComments) {
    writeLongLine(in, head, out, lineNumber);
    return;
  }
  if (head.front() == ';') {
    // Read to its end here, so that a fault in it is counted on its line.
    for (std::string_view rest; in.lineIsCut() && in.nextPiece(rest);) {
    }
    return;
  }
  const LineCommand command = commandOfLongLine(head, lineNumber);
  // Only a mode is left to follow: such a line is written as it is.
  if (command != LineCommand::Other) moves.convert(head, command, lineNumber);
  if (writeLongLine(in, head, out, lineNumber).resetsExtruder) state.lastKnownE = 0;
}

std::string lineText(std::int64_t lineNumber) { return "line " + std::to_string(lineNumber) + ": "; }

}  // namespace

void convertLinesFrom(LineReader& in, OutputBuffer& out, PassPosition& at, std::ostream& console,
                      const ConversionOptions& options, const PassControl& control) {
  MachineState state = at.state.machine;
  MoveConverter moves(state, out, console, options);
  moves.restore(at.state);
  moves.continueEmptyWordLines(at.emptyWordLines);
  if (control.stateOnly) moves.followStateOnly();
  std::string_view raw;
  std::int64_t lineNumber = at.lineNumber;
  std::int64_t reading = lineNumber + 1;  // the line being read or converted
  try {
    while (in.nextLine(raw)) {
      reading = ++lineNumber;
      if (control.stop != nullptr && lineNumber % 256 == 0 && control.stop->load(std::memory_order_relaxed))
        throw PassStopped{};
      if (in.lineIsCut()) {
        convertLongLine(in, trimLeftView(raw), lineNumber, moves, out, state, options);
      } else {
        convertLine(trimView(raw), lineNumber, moves, out, state, options);
      }
      reading = lineNumber + 1;
    }
  } catch (const NotText& fault) {
    at.emptyWordLines = moves.emptyWordLines();
    throw std::range_error(lineText(reading) + fault.what());
  } catch (const std::bad_alloc&) {
    at.emptyWordLines = moves.emptyWordLines();
    throw std::runtime_error(lineText(reading) + "out of memory while converting this line");
  } catch (...) {
    at.emptyWordLines = moves.emptyWordLines();
    throw;
  }
  at.state = moves.conversionState();
  at.lineNumber = lineNumber;
  at.emptyWordLines = moves.emptyWordLines();
  at.extent.add(moves.extrusionExtent());
}

void finishLines(OutputBuffer& out, const PassPosition& at, std::ostream& console,
                 const ConversionOptions& options) {
  MachineState state = at.state.machine;
  MoveConverter moves(state, out, console, options);
  moves.restore(at.state);
  moves.continueEmptyWordLines(at.emptyWordLines);
  moves.finishPass();
}

std::string convertLines(LineReader& in, OutputBuffer& out, MachineState& state,
                  std::ostream& console, std::time_t now, const ConversionOptions& options) {
  writeHeader(out, now);
  PassPosition at;
  at.state.machine = state;
  try {
    convertLinesFrom(in, out, at, console, options);
  } catch (...) {
    endEmptyWordLines(console, at.emptyWordLines);
    throw;
  }
  finishLines(out, at, console, options);
  state = at.state.machine;
  out.flush();
  return bedOriginNote(at.extent);
}

}  // namespace converter
