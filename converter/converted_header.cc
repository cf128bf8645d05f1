#include "converter/converted_header.h"

#include <cmath>

#include "format/number_text.h"

namespace converter {

using format::shortestText;

std::string optionsLine(const ConversionOptions& options) {
  const PrinterFacts& facts = options.printer;
  if (!facts.any()) return "";
  std::string line(OPTIONS_LINE);
  if (options.exact) line += " --exact --tolerance " + shortestText(options.tolerance);
  if (facts.centreGiven) line += " --centre " + shortestText(facts.centreX) + "," + shortestText(facts.centreY);
  auto add = [&line](const char* name, double value) {
    if (!std::isnan(value)) line += std::string(" --") + name + " " + shortestText(value);
  };
  add("bed-radius", facts.bedRadius);
  add("accel", facts.accel);
  add("max-turn-rate", facts.maxTurnRate);
  add("max-turn-accel", facts.maxTurnAccel);
  return line + "\n";
}

// Constant: it is set before any code runs, VER_STRING's making included.
constinit const std::string_view VERSION_TEXT = ORVANE_VERSION_TEXT;

HeaderStart headerStartOf(std::string_view start) {
  if (start.starts_with(CONVERTED_HEADER)) return HeaderStart::Whole;
  if (!start.empty() && CONVERTED_HEADER.starts_with(start)) return HeaderStart::CutShort;
  return HeaderStart::Neither;
}

}  // namespace converter
