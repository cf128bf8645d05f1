#include "converter/conversion_pass.h"

#include <cstdint>

#include "converter/move_kind.h"
#include "converter/move_converter.h"
#include "words/byte_masks.h"
#include "words/words.h"

namespace converter {

using words::askByteMasks;
using words::trimView;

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

std::string convertLines(LineReader& in, OutputBuffer& out, MachineState& state,
                  std::ostream& console, std::time_t now, const ConversionOptions& options) {
  writeHeader(out, now);
  MoveConverter moves(state, out, console, options);
  std::string_view raw;
  std::int64_t lineNumber = 0;
  while (in.nextLine(raw)) {
    ++lineNumber;
    std::string_view line = trimView(raw);
    if (!line.empty() && line.front() == ';') {
      // Hosts and printer screens read them: layer changes, times, thumbnails.
      if (options.keepComments) out.appendLine(line);
      continue;
    }
    if (resetsExtruder(line)) state.lastKnownE = 0;
    const LineCommand command = commandOf(line);
    if (command == LineCommand::Other || !moves.convert(line, command, lineNumber)) out.appendLine(line);
  }
  moves.finishPass();
  out.flush();
  return bedOriginNote(moves.extrusionExtent());
}

}  // namespace converter
