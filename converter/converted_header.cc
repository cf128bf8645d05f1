/*
 * Writes the header's options line and looks for the converter's own header in a file's first
 * bytes. The search skips a byte-order mark and tests the very start, where a cut-short header
 * counts too. It then goes through the whole lines up to the first command.
 */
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
  // The centre has a flag of its own, since 0,0 is a valid one; the facts below are unset while
  // NaN.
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
  // Every text starts with the empty one, so an empty file would count as cut short without the
  // first test.
  if (!start.empty() && CONVERTED_HEADER.starts_with(start)) return HeaderStart::CutShort;
  return HeaderStart::Neither;
}

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// The carriage return is among them so that an empty line ending in CR LF strips to nothing and is
// not taken for a command.
constexpr std::string_view BLANKS = " \t\v\f\r";

std::string_view withoutLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(BLANKS);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The header's words on a comment line, however the blanks around the ';'.
bool isHeaderLine(std::string_view line) {
  line = withoutLeadingBlanks(line);
  if (!line.starts_with(';')) return false;
  // Compared without the leading "; ", so that ";Orvane Converter" matches too.
  return withoutLeadingBlanks(line.substr(1)).starts_with(CONVERTED_HEADER.substr(2));
}

}  // namespace

HeaderStart headerFoundIn(std::string_view head) {
  if (head.starts_with(BYTE_ORDER_MARK)) head.remove_prefix(BYTE_ORDER_MARK.size());
  const HeaderStart start = headerStartOf(head);
  if (start != HeaderStart::Neither) return start;
  // Only whole lines: the last, cut by the end of `head`, may be longer.
  for (std::size_t end; (end = head.find('\n')) != std::string_view::npos; head.remove_prefix(end + 1)) {
    const std::string_view line = head.substr(0, end);
    if (isHeaderLine(line)) return HeaderStart::Whole;
    const std::string_view words = withoutLeadingBlanks(line);
    // A header line below a G28, say, is therefore not found.
    if (!words.empty() && !words.starts_with(';')) break;  // the first command
  }
  return HeaderStart::Neither;
}

}  // namespace converter
