/*
 * Puts marks into words: a fixed short name for each kind, and a sentence that gives one mark's
 * line or range of lines and its measured value. What the value means, and so its unit and
 * rounding, depends on the kind.
 */
#include "view/marks.h"

#include <cmath>
#include <cstdio>

namespace view {

const char* markKindName(Mark::Kind kind) {
  switch (kind) {
    case Mark::OffPath: return "off the original's path";
    case Mark::TravelOffPath: return "travel off the original's path";
    case Mark::Turn: return "turn over 90 degrees";
    case Mark::Rename: return "G92 renames the position";
    case Mark::NoLayer: return "no layer in the original";
  }
  return "";
}

std::string describeMark(const Mark& mark) {
  char lines[64];
  if (mark.lastLine > mark.line)
    std::snprintf(lines, sizeof lines, "lines %llu-%llu", static_cast<unsigned long long>(mark.line),
                  static_cast<unsigned long long>(mark.lastLine));
  else
    std::snprintf(lines, sizeof lines, "line %llu", static_cast<unsigned long long>(mark.line));
  char text[256];
  switch (mark.kind) {
    case Mark::OffPath:
    case Mark::TravelOffPath:
      // Infinity stands for a distance beyond the measured range, so the text names that limit,
      // "by more than 5", where a plain number format would print "inf".
      if (std::isinf(mark.value))
        std::snprintf(text, sizeof text, "%s: %s leaves the original's path by more than %g", lines,
                      mark.kind == Mark::OffPath ? "extrusion" : "travel", FARTHEST_MEASURED);
      else
        std::snprintf(text, sizeof text, "%s: %s leaves the original's path by %.3f", lines,
                      mark.kind == Mark::OffPath ? "extrusion" : "travel", mark.value);
      break;
    case Mark::Turn:
      std::snprintf(text, sizeof text, "%s: the angle turns by %.1f degrees in one motion", lines, mark.value);
      break;
    case Mark::Rename:
      // Only 'X' selects the radius; every other axis value is worded as the angle.
      if (mark.axis == 'X')
        std::snprintf(text, sizeof text, "%s: G92 renames the radius, moving what follows by %.6g", lines,
                      mark.value);
      else
        std::snprintf(text, sizeof text,
                      "%s: G92 renames the angle, turning what follows by %.6g degrees", lines, mark.value);
      break;
    case Mark::NoLayer:
      std::snprintf(text, sizeof text, "%s: the original has no layer at this height", lines);
      break;
  }
  return text;
}

}  // namespace view
