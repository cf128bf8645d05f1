// The one pass of the preview: the converted file read as the polar printer
// runs it, cut into layers, drawn, measured against the original's path
// layer by layer, and the places worth a look marked. Both files stream:
// memory holds one layer of each, whatever their size.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "words/line_reader.h"
#include "view/marks.h"

namespace view {

struct LayerRecord {
  std::size_t index = 0;  // from 0
  double z = 0;
  std::uint64_t firstLine = 0, lastLine = 0;
  std::uint64_t motions = 0;  // motions in X or Y drawn in it
  double seconds = 0;         // the planned time of its moves
  std::string moves;          // its moves' ends for stepping through them (page_data's encodeMoves)
  std::string drawing;        // runs (page_data's encodeRun), simplified for drawing
  std::string original;       // the original's extrusion at this height, the same way
  bool compared = false;      // the original has this layer
  std::vector<Mark> marks;    // by line
};

struct PreviewSummary {
  std::uint64_t lines = 0;
  std::uint64_t motionLines = 0;  // lines that name X or Y in a move
  std::size_t layers = 0;
  double filament = 0, filamentWithFlow = 0;
  bool hasOriginal = false;
  double originalFilament = 0, originalFilamentWithFlow = 0;
  std::size_t originalLayers = 0, comparedLayers = 0;
  std::array<std::uint64_t, Mark::KINDS> marks{};
  std::uint64_t markCount() const;
  double extent = 0;  // the largest distance of a drawn point from the centre
  std::vector<double> layerSeconds;   // each layer's planned time, in order
  std::vector<std::string> features;  // the slicer's feature types, the file's own or else the original's
  bool inches = false;                // the file set G20 before its first move
  double bedRadius = 0;               // the bed's: the header's --bed-radius, else a `; bed_shape =` line's; else 0
  bool exact = false;                 // converted with --exact: no override bands
  double maxTurnRate = 0;             // the header's --max-turn-rate; 0 without
  // The box around the extrusion drawn (empty: lowX > highX, no extrusion).
  double lowX = INFINITY, lowY = INFINITY, highX = -INFINITY, highY = -INFINITY;
  double lowestSpeed = 100, highestSpeed = 100, lowestFlow = 100, highestFlow = 100;
  // Every move's planned cruise time, seconds (acceleration left out): the
  // file's on the polar machine, the original's on a Cartesian one.
  double seconds = 0, originalSeconds = 0;
  std::uint64_t untimedMoves = 0, originalUntimedMoves = 0;  // moves without a feed rate, left out
  // The head's speed over the slicer's along the extrusion, weighted by
  // length: the 5th percentile, the median and the 95th (NaN without
  // extrusion). The slicer's speed is the original's, from its nearest
  // segment (preview.cc); without an original, the file's own feed and
  // M220 factor, which is what a file converted in the default mode asks.
  double speedLow = NAN, speedMedian = NAN, speedHigh = NAN;
};

using LayerSink = std::function<void(LayerRecord&)>;

// Reads `gcode` (and `original`, a Cartesian file, when not null), handing
// each finished layer to `onLayer`. `onProgress` is called every few
// thousand lines.
PreviewSummary buildPreview(words::LineReader& gcode, words::LineReader* original,
                            const LayerSink& onLayer,
                            const std::function<void()>& onProgress = {});

}  // namespace view
