#include "converter/conversion_pass.h"

#include <cstdint>

#include "converter/move_kind.h"
#include "converter/move_line.h"
#include "words/words.h"

const std::string VER_STRING = "Orvane Converter 1.141023a";

void writeHeader(OutputBuffer& out, std::time_t now) {
  // ctime's text ends in a line feed of its own, hence the empty fourth line.
  out.appendLines("; " + VER_STRING + "\n; \n; " + std::ctime(&now) + "\n; \n");
}

namespace {

bool contains(std::string_view line, std::string_view part) {
  return line.find(part) != std::string_view::npos;
}

}  // namespace

void convertLines(LineReader& in, OutputBuffer& out, MachineState& state,
                  std::ostream& console, std::time_t now) {
  writeHeader(out, now);
  MoveConverter moves(state, out, console);
  std::string_view raw;
  std::int64_t lineNumber = 0;
  while (in.nextLine(raw)) {
    ++lineNumber;
    std::string_view line = trimView(raw);
    if (!line.empty() && line.front() == ';') continue;
    if (contains(line, "G92 ") && contains(line, "E0")) state.lastKnownE = 0;
    const LineCommand command = commandOf(line);
    if (command == LineCommand::Other || !moves.convert(line, command, lineNumber)) out.appendLine(line);
  }
  moves.finishPass();
  out.flush();
}
