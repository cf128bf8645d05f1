#include "converter/centre_compensation.h"

#include <charconv>

namespace converter {

using format::OutputBuffer;

void writeOverride(std::string_view command, int percent, OutputBuffer& out) {
  char* line = out.reserve(command.size() + 16);
  command.copy(line, command.size());
  char* end = std::to_chars(line + command.size(), line + command.size() + 15, percent).ptr;
  *end++ = '\n';
  out.commit(end);
}

void resetCentreOverrides(WrittenState& state, OutputBuffer& out) {
  // A radius outside every band asks for both factors at 100.
  writeCentreOverrides(OUTSIDE_EVERY_BAND, state, out);
}

}  // namespace converter
