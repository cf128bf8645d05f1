// Exact mode (--exact): segments placed by the path so that the head stays
// within a tolerance of it, each with its share of the extrusion by path, Z
// as it rises, and the feed that runs the head at the slicer's speed.
#pragma once

#include <cmath>

#include "converter/exact_limits.h"
#include "converter/output_mode.h"
#include "converter/segment_writer.h"
#include "format/feed_text.h"

namespace converter {

class ExactMode final : public OutputMode {
 public:
  ExactMode(format::OutputBuffer& out, RunTally& tally, double tolerance, const PrinterFacts& printer = {})
      : segments_(out, tally.extent), tally_(tally), tolerance_(tolerance), turnAccel_(printer.maxTurnAccel),
        turnRate_(printer, tally.turnLimit) {}

  MoveEnd writeMove(const Move& move, const WrittenState& from) override;
  // Without an F of its own the line runs at the modal feed, which must be
  // the slicer's again.
  WrittenState passOn(const Move& move, const WrittenState& from) override;
  WrittenState finishPass(const WrittenState& from, double planned, bool printAndTravel) override;

 private:
  void startMove(const Move& move, bool hasZ);
  // Writes the next segment, ending at `point`, with Z at `z` (the rise so
  // far under relative moves) and the feed `feed` when it is not NaN.
  void writeSegment(const ExactPoint& point, double z, double feed);
  void writeLine(double radius, double angle, const double* extruder, double z, double feed);
  double nextFeed(const ExactPoint& point, const SegmentShape& shape, const Move& move);
  // Before a line that runs at the planned acceleration, and at the end.
  void restoreAcceleration();
  void writeAccelerationLine(double acceleration, bool printAndTravel);
  void writeFeedLine(double feed, const words::Line& line);

  SegmentWriter segments_;
  RunTally& tally_;
  double tolerance_;
  // --accel and the turntable's limits.
  double turnAccel_;
  TurnRateLimit turnRate_;
  double acceleration_ = NAN;  // in force
  double lastPlan_ = NAN;      // the last move's plan, and its form
  bool printAndTravel_ = false;
  // The move being written: its words less F and Z, which each segment
  // writes itself.
  words::SegmentWords words_;
  words::MoveModes modes_;
  std::size_t lineRoom_ = 0;
  ExtruderSteps extruderSteps_ = ExtruderSteps::None;
  bool laterExtruderWord_ = true;
  bool firstSegment_ = true;
  bool axesStepped_ = false;
  double moveBytes_ = 0;  // the room the move's lines have taken so far  // the move's first line, with its relative steps of other axes, is written
  double extruder_ = 0;  // the line's E value
  double startE_ = 0;    // the position of E at the move's start
  double doneFraction_ = 0;
  bool hasZ_ = false;
  double machineZ_ = 0;  // under relative moves: the rise the lines have made
  double feed_ = NAN;    // the feed in force
};

}  // namespace converter
