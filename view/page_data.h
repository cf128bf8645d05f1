// The compact text the page carries its drawing in: each layer's lines as
// runs of points in thousandths of a unit, each point the step from the one
// before, as variable-length integers in base64; and the JSON the page reads
// its numbers and names from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/head_path.h"
#include "view/speed_ratio.h"

namespace view {

// What a run of the drawing shows; a run's points share it.
struct RunStyle {
  bool extrusion = false;
  double speedFactor = 100, flowFactor = 100;  // percent
  int speedBand = 0;  // the head's speed over the asked (speed_ratio.h)
  int feature = -1;   // the slicer's feature type (PreviewSummary::features), -1 for none
  bool turnLowered = false;  // its feed lowered for the turntable's limit
  bool operator==(const RunStyle&) const = default;
};

// Appends one run to `bytes`: kind (1 for extrusion, plus 4 where the feed
// was lowered for the turntable), speed and flow factors in tenths of a
// percent, speed band (from 0 for the slowest), feature type plus one,
// point count, the first point, then each step.
void encodeRun(const RunStyle& style, const std::vector<Point>& points, std::string& bytes);

// Appends a run that goes on from the last point of the run before it, in
// its style but for the speed band, which is where the speed changes along
// a line: kind plus 2, the band, the count of points after the first
// (which is that last point), then each step.
void encodeContinuation(const RunStyle& style, const std::vector<Point>& points, std::string& bytes);

// Decodes what encodeRun wrote (for the tests; the page does this in script).
struct DecodedRun {
  RunStyle style;
  std::vector<Point> points;
};
std::vector<DecodedRun> decodeRuns(std::string_view bytes);

// Where one move of the file ends, for the page's move slider: in the
// machine's own axes, radius and angle (degrees).
struct MoveEnd {
  std::uint64_t line = 0;
  double radius = 0, angle = 0;
  bool extrusion = false;
};

// Appends `move` as its steps from `last` (line count shifted left, the
// extrusion bit; then radius and angle in thousandths), and makes it the
// last.
void encodeMove(const MoveEnd& move, MoveEnd& last, std::string& bytes);
std::vector<MoveEnd> decodeMoves(std::string_view bytes);

std::string base64(std::string_view bytes);
std::string fromBase64(std::string_view text);

// A JSON string literal safe inside a <script> element.
std::string jsonString(std::string_view text);
// A finite number in the shortest form that reads back exactly; 0 for
// values that are not finite.
std::string jsonNumber(double value);

}  // namespace view
