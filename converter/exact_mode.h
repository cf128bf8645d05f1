// Exact mode (--exact): segments placed by the path so that the head stays
// within a tolerance of it, each with its share of the extrusion by path, Z
// as it rises, and the feed that runs the head at the slicer's speed.
#pragma once

#include <cmath>

#include "converter/output_mode.h"
#include "converter/segment_writer.h"

namespace converter {

// Exact mode writes a feed to a tenth, finer than firmware runs it, and a
// slow one to four or five significant digits: to this many decimals.
inline int feedDecimals(double feed) {
  const double size = std::fabs(feed);
  return size >= 100 ? 1 : size >= 10 ? 2 : size >= 1 ? 3 : 5;
}
constexpr double FEED_SCALES[] = {1, 10, 100, 1000, 10000, 100000};

// A feed as exact mode writes it.
inline double writtenFeed(double feed) {
  const double scale = FEED_SCALES[feedDecimals(feed)];
  return std::round(feed * scale) / scale;
}

class ExactMode final : public OutputMode {
 public:
  ExactMode(format::OutputBuffer& out, RunTally& tally, double tolerance)
      : segments_(out, tally.extent), tolerance_(tolerance) {}

  MoveEnd writeMove(const Move& move, const WrittenState& from) override;
  // Without an F of its own the line runs at the modal feed, which must be
  // the slicer's again.
  WrittenState passOn(const Move& move, const WrittenState& from) override;
  WrittenState finishPass(const WrittenState& from) override;

 private:
  void startMove(const Move& move, bool hasZ);
  // Writes the next segment, ending at `point`, with Z at `z` (the rise so
  // far under relative moves) and the feed `feed` when it is not NaN.
  void writeSegment(const ExactPoint& point, double z, double feed);
  void writeLine(double radius, double angle, const double* extruder, double z, double feed);
  double nextFeed(const ExactPoint& point, const Move& move);
  void writeFeedLine(double feed, const words::Line& line);

  SegmentWriter segments_;
  double tolerance_;
  // The move being written: its words less F and Z, which each segment
  // writes itself.
  words::SegmentWords words_;
  words::MoveModes modes_;
  std::size_t lineRoom_ = 0;
  ExtruderSteps extruderSteps_ = ExtruderSteps::None;
  bool laterExtruderWord_ = true;
  bool firstSegment_ = true;
  double extruder_ = 0;  // the line's E value
  double startE_ = 0;    // the position of E at the move's start
  double doneFraction_ = 0;
  bool hasZ_ = false;
  double machineZ_ = 0;  // under relative moves: the rise the lines have made
  double feed_ = NAN;    // the feed in force
};

}  // namespace converter
