// The default mode: a straight move cut into equal segments of a third to
// two thirds of a unit, an arc into as few equal ones as keep the head within
// 0.01 of it; the segment lines carry the move's own words.
#pragma once

#include "converter/output_mode.h"
#include "converter/segment_writer.h"

namespace converter {

class DefaultMode final : public OutputMode {
 public:
  DefaultMode(format::OutputBuffer& out, RunTally& tally, OutputWanted wanted = OutputWanted::lines)
      : segments_(out, tally.extent), tally_(tally), wanted_(wanted) {}

  MoveEnd writeMove(const Move& move, const WrittenState& from) override;
  WrittenState passOn(const Move&, const WrittenState& from) override { return from; }
  WrittenState finishPass(const WrittenState& from, double planned, bool printAndTravel) override;

 private:
  void writeStraight(const Move& move);
  void followStraight(const Move& move, double stepX, double stepY, double stepLength, int n);
  void writeArc(const Move& move, double bedAngle);
  void followArc(const Move& move, int n);
  bool followsInOnePiece(const Arc& arc, const Point& start) const;

  SegmentWriter segments_;
  RunTally& tally_;
  OutputWanted wanted_;
};

}  // namespace converter
