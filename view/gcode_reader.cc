/*
 * Pulls the steps of the head's path out of a G-code file, one per call of nextStep, while the
 * GcodeReader passed in carries all state from call to call. A line without a command goes through
 * readComment to meaningOf, and what it tells is stored in the reader for later steps. A command
 * line is applied to the reader's firmware, and its effect adds to the filament and time totals
 * before it is decided whether it makes a step. Layer marks and time gathered between steps are
 * handed over by tellStep, so one reader must see the lines in file order.
 */
#include "view/gcode_reader.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "machine/motion_time.h"
#include "numbers/number_reading.h"
#include "view/head_path.h"

namespace view {
namespace {

// An arc counts even when it ends where it starts, since a full circle has equal ends.
bool movesXY(const Motion& m) { return m.from[X] != m.to[X] || m.from[Y] != m.to[Y] || m.arc; }

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The result points into the caller's text. The '\r' dropped at the end is what a CRLF file leaves
// on each line.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

void readComment(GcodeReader& reader, std::string_view text) {
  std::string_view rest = trimmed(text);
  if (rest.empty() || rest.front() != ';') return;
  const CommentMeaning meaning = meaningOf(rest.substr(1));
  if (meaning.layerMark) reader.layerMarked = true;
  // Overwritten only by a comment that gives a radius, so the many others don't reset it.
  if (meaning.bedRadius > 0) reader.bedRadius = meaning.bedRadius;
  if (meaning.convertedWith) {
    reader.exact = meaning.exact;
    reader.givenBedRadius = meaning.givenBedRadius;
    reader.maxTurnRate = meaning.maxTurnRate;
  }
  if (meaning.feature.empty()) return;
  auto known = std::find(reader.features.begin(), reader.features.end(), meaning.feature);
  // The index is taken before emplace_back, which may invalidate `known`. For a new name it equals
  // the old size, which is where the name is then stored.
  reader.feature = static_cast<int>(known - reader.features.begin());
  if (known == reader.features.end()) reader.features.emplace_back(meaning.feature);
}

// The bed turns at the limit on a segment whose feed was lowered for it.
bool turnLowered(const GcodeReader& reader, const Motion& m) {
  if (!(reader.maxTurnRate > 0) || m.arc) return false;
  const double dr = m.to[X] - m.from[X], turn = std::fabs(m.to[Y] - m.from[Y]), dz = m.to[Z] - m.from[Z];
  const double length = std::sqrt(dr * dr + turn * turn + dz * dz);
  // Feed is per minute along a length that mixes units and degrees, so the bed's share is turn /
  // length. With a limit of 500 the threshold is 497: 10 degrees alone at F29880 turns at 498 and
  // counts, while 3 units with 4 degrees at F30000 turns at 400 and doesn't.
  return turn > 0 && m.feed / 60 * turn / length >= TURN_LIMIT_SHARE * reader.maxTurnRate;
}

// What the comments and moves since the last step tell of this one.
void tellStep(GcodeReader& reader, Step& step) {
  // The mark and the seconds are cleared below so that each is told to one step only; the feature
  // stays in force until another is named.
  step.afterLayerMark = reader.layerMarked;
  step.feature = reader.feature;
  step.seconds = reader.secondsSinceStep;
  reader.layerMarked = false;
  reader.secondsSinceStep = 0;
}

}  // namespace

// `comment` comes without its ';'. The returned feature is a view into it and must be copied to
// outlive the line.
CommentMeaning meaningOf(std::string_view comment) {
  CommentMeaning meaning;
  std::string_view text = trimmed(comment);
  auto digitAt = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  // Cura and MatterControl `;LAYER:3`, PrusaSlicer `;LAYER_CHANGE`,
  // Simplify3D `; layer 3, Z = 0.6`, KISSlicer `; BEGIN_LAYER_OBJECT z=0.6`.
  meaning.layerMark = (startsWithNoCase(text, "layer:") && digitAt(6)) ||
                      startsWithNoCase(text, "layer_change") ||
                      (startsWithNoCase(text, "layer ") && digitAt(6)) ||
                      startsWithNoCase(text, "begin_layer_object");
  if (startsWithNoCase(text, "type:"))
    meaning.feature = trimmed(text.substr(5));
  else if (startsWithNoCase(text, "feature "))
    meaning.feature = trimmed(text.substr(8));
  // The converter's header: the options it converted with.
  if (startsWithNoCase(text, "converted with ")) {
    meaning.convertedWith = true;
    std::string_view rest = text.substr(15);
    std::string_view option;
    // `option` holds the previous word, so a number counts only directly after its option's name:
    // in `--tolerance 0.01 --bed-radius 140.5` the 0.01 is passed over and 140.5 is taken.
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find(' '), rest.size());
      const std::string_view word = rest.substr(0, end);
      rest.remove_prefix(std::min(end + 1, rest.size()));
      if (word == "--exact") meaning.exact = true;
      const double value = numberValue(word);
      if (option == "--bed-radius" && value > 0) meaning.givenBedRadius = value;
      if (option == "--max-turn-rate" && value > 0) meaning.maxTurnRate = value;
      option = word;
    }
  }
  // PrusaSlicer's and Slic3r's settings at the end: the bed's outline.
  if (startsWithNoCase(text, "bed_shape = ")) {
    std::string outline(text.substr(12));
    for (std::size_t at = 0; at < outline.size();) {
      std::size_t end = outline.find(',', at);
      if (end == std::string::npos) end = outline.size();
      const std::string point = outline.substr(at, end - at);
      const std::size_t by = point.find('x');
      if (by != std::string::npos) {
        const double x = numberValue(point.substr(0, by));
        const double y = numberValue(point.substr(by + 1));
        // The farthest corner wins, so `-60x-60,60x-60` gives about 84.85, not 60. Points that
        // don't read as two finite numbers are skipped.
        if (std::isfinite(x) && std::isfinite(y)) meaning.bedRadius = std::max(meaning.bedRadius, std::sqrt(x * x + y * y));
      }
      at = end + 1;
    }
  }
  return meaning;
}

// `step` is written only when the result is true. Lines that give no step are still counted, so
// `step.line` is the line's place in the file, from 1.
bool nextStep(GcodeReader& reader, Step& step) {
  std::string_view text;
  while (reader.lines.nextLine(text)) {
    ++reader.lineNumber;
    if (!machine::readGcodeLine(text, reader.line)) {
      readComment(reader, text);
      continue;
    }
    if (reader.line.is('G', 20) || reader.line.is('G', 21)) reader.inches = reader.line.is('G', 20);
    double flow = reader.firmware.flowFactor;
    Effect effect = machine::applyGcodeLine(reader.firmware, reader.line);
    if (effect.kind == Effect::Move) {
      const Motion& m = effect.motion;
      double fed = m.extruded;
      reader.filament += fed;
      // Weighted move by move, as the factor can change along the file: 3 fed at 60 percent adds
      // 1.8.
      reader.filamentWithFlow += fed * flow / 100;
      const double seconds = machine::durationOf(m);
      // One infinite duration would swallow the whole sum, so such moves are counted apart.
      if (std::isinf(seconds)) {
        ++reader.untimedMoves;
      } else {
        reader.seconds += seconds;
        reader.secondsSinceStep += seconds;
      }
      if (effect.namesXY) ++reader.motionLines;
      // Moves of Z or E alone, or to the X and Y already held, end here; their filament is already
      // counted and their time goes to the next step.
      if (!movesXY(m)) continue;
      step = Step{};
      // Retracting or feeding nothing while moving is travel, as no plastic is laid.
      step.kind = fed > 0 ? Step::Extrusion : Step::Travel;
      step.line = reader.lineNumber;
      step.z = m.to[Z];
      step.motion = m;
      step.speedFactor = reader.firmware.speedFactor;
      step.flowFactor = flow;
      step.turnLowered = turnLowered(reader, m);
      tellStep(reader, step);
      return true;
    }
    // A G92 of Z or E alone gives no step, nor does homing.
    if (effect.kind == Effect::SetPosition && (reader.line.has('X') || reader.line.has('Y'))) {
      step = Step{};
      step.kind = Step::Frame;
      step.line = reader.lineNumber;
      step.z = reader.firmware.position[Z];
      // The two positions are the old and new names of one place, not a path to draw.
      step.motion.from = effect.before;
      step.motion.to = reader.firmware.position;
      step.machine = reader.firmware.machine;
      step.speedFactor = reader.firmware.speedFactor;
      step.flowFactor = flow;
      tellStep(reader, step);
      return true;
    }
  }
  // Time of moves after the last step stays in `secondsSinceStep`, though `seconds` includes it.
  return false;
}

}  // namespace view
