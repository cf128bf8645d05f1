#include "converter/refusal.h"

#include <stdexcept>
#include <string>

namespace converter {

void refuseMove(std::int64_t lineNumber, const char* reason, std::string_view line) {
  // A line can be megabytes long; its start is enough to find it.
  constexpr std::size_t SHOWN = 80;
  std::string message = "line " + std::to_string(lineNumber) + ": " + reason + ": ";
  message.append(line.substr(0, SHOWN));
  if (line.size() > SHOWN) message += "...";
  throw std::range_error(message);
}

}  // namespace converter
