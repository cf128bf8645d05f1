// A G-code file read line by line as its machine runs it: the steps of the
// head's path (what draws), and the filament fed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "words/line_reader.h"
#include "view/head_path.h"
#include "view/layers.h"

namespace view {

struct GcodeReader {
  explicit GcodeReader(words::LineReader& lines) : lines(lines) {}

  words::LineReader& lines;
  Firmware firmware;
  GcodeLine line;
  std::uint64_t lineNumber = 0;
  std::uint64_t motionLines = 0;  // lines that name X or Y in a move
  double filament = 0;            // E fed, retractions taken off
  double filamentWithFlow = 0;    // the same with each move's M221 factor
  double seconds = 0;             // every move's planned cruise time
  std::uint64_t untimedMoves = 0; // moves without a feed rate, left out of it
  double secondsSinceStep = 0;    // of the moves since the last step
  bool layerMarked = false;       // a layer mark since the last step
  // The feature types the file names (`;TYPE:Skirt`), in their order of
  // first appearance, and the one in force (-1 before any).
  std::vector<std::string> features;
  int feature = -1;
  bool inches = false;     // G20 in force
  double bedRadius = 0;    // from a `; bed_shape = x,y,...` line: its farthest point from 0,0
  // The header's options line: converted with --exact, its --bed-radius
  // (0 without) and --max-turn-rate (0 without).
  bool exact = false;
  double givenBedRadius = 0;
  double maxTurnRate = 0;
};

// What a comment line tells the preview.
struct CommentMeaning {
  bool layerMark = false;      // `;LAYER:3`, `;LAYER_CHANGE`, `; layer 3, Z = 0.6`
  std::string_view feature;    // `;TYPE:Skirt`, `; feature skirt`: the type's name
  double bedRadius = 0;        // `; bed_shape = -60x-60,60x-60,...`: its farthest point from 0,0
  // `; converted with --exact --bed-radius 140 --max-turn-rate 500`: the
  // converter's options (0 for a number not given).
  bool convertedWith = false;
  bool exact = false;
  double givenBedRadius = 0, maxTurnRate = 0;
};
CommentMeaning meaningOf(std::string_view comment);

// A feed this close below the turntable's limit was lowered to it: the
// converter writes the largest feed within the limit, and keeps one in
// force that is up to half a per cent slower.
constexpr double TURN_LIMIT_SHARE = 0.994;

// Reads lines until one gives a step of the path: a move in X or Y (travel
// or extrusion), or a G92 that renames X or Y. False at the end of the file.
bool nextStep(GcodeReader& reader, Step& step);

}  // namespace view
