/*
 * Turns a refusal into the exception that stops a conversion. The table supplies the wording:
 * messageOf in the header uses the enumerator as an index into it, and refuseMove joins that
 * message to the line's number and the start of its text, then throws.
 */
#include "converter/refusal.h"

#include <stdexcept>
#include <string>

namespace converter {

// Rows stand in the enumerators' order because lookup is by position: Refusal::ExtruderNotFinite
// is 1 and so reads the second row. The refusal field plays no part in that lookup; it lets the
// test compare each row with its place. Several refusals may share a tag, but each message is its
// own.
const RefusalText REFUSALS[] = {
    {Refusal::TargetNotFinite, "not-finite", "move target is not a finite number"},
    {Refusal::ExtruderNotFinite, "not-finite", "extruder value is not a finite number"},
    {Refusal::ArcCentreNotFinite, "not-finite", "arc centre is not a finite number"},
    {Refusal::FeedOrZNotFinite, "not-finite", "feed or Z is not a finite number"},
    {Refusal::PositionNotFinite, "not-finite", "position is not a finite number"},
    {Refusal::SegmentValueNotFinite, "not-finite", "segment value is not a finite number"},
    {Refusal::LongerThanAnyPrinter, "too-long", "move longer than 100000 units"},
    {Refusal::TooManySegments, "too-long", "move too long to cut into segments"},
    {Refusal::SegmentValueTooLarge, "too-large", "segment value too large to write"},
    {Refusal::FeedTooLarge, "too-large", "feed too large to write"},
    {Refusal::FeedTooSmall, "feed-too-small", "feed too small for exact mode"},
    {Refusal::LineNumber, "line-number", "a line number or checksum cannot be kept on rewritten moves"},
    {Refusal::RunTogether, "run-together", "move words must be separated by spaces"},
    {Refusal::LongMoveLine, "long-line", "move line longer than 1 MiB"},
    {Refusal::LongLineCommandUnread, "long-line", "line longer than 1 MiB whose command cannot be read"},
    {Refusal::NoCentreFromRadius, "arc-centre", "arc has no centre (its radius is 0, or it ends where it starts)"},
    {Refusal::NoCentreFromOffset, "arc-centre", "arc has no centre (I and J are both 0)"},
    {Refusal::ArcOffItsCircle, "arc-circle", "arc start and end are not on one circle about its centre"},
    {Refusal::ArcTurns, "arc-turns", "arcs of several turns (P word) are not converted"},
    {Refusal::ArcRadiusTooLarge, "arc-radius", "arc radius too large to place its points exactly"},
    {Refusal::ArcOutsideXYPlane, "arc-plane", "arcs outside the XY plane (after G18 or G19) are not converted"},
    {Refusal::HomedAlone, "homed-alone",
     "move after a G28 that homed the radius or the angle alone, which leaves the head off the file's point"},
    {Refusal::OutOfMemory, "memory", "out of memory while converting this line"},
};
// Computed here because the header declares the array without a bound, so sizeof cannot measure it
// elsewhere.
const std::size_t REFUSAL_COUNT = sizeof REFUSALS / sizeof *REFUSALS;
// Relies on OutOfMemory staying the last enumerator. It compares counts only, so two swapped rows
// would still compile.
static_assert(sizeof REFUSALS / sizeof *REFUSALS == static_cast<std::size_t>(Refusal::OutOfMemory) + 1,
              "one row for every refusal");

void refuseMove(const words::Line& line, Refusal refusal) {
  // A line can be megabytes long; its start is enough to find it.
  constexpr std::size_t SHOWN = 80;
  std::string message = "line " + std::to_string(line.number) + ": " + messageOf(refusal) + ": ";
  // A shorter text is taken whole, since substr stops at its end; exactly 80 characters get no
  // dots.
  message.append(line.text.substr(0, SHOWN));
  if (line.text.size() > SHOWN) message += "...";
  throw std::range_error(message);
}

}  // namespace converter
