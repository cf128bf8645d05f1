#include "converter/output_mode.h"

#include "converter/default_mode.h"
#include "converter/exact_mode.h"

namespace converter {

std::unique_ptr<OutputMode> makeOutputMode(const ConversionOptions& options, format::OutputBuffer& out,
                                           RunTally& tally, OutputWanted wanted) {
  // Exact mode's feed is a chain through every segment: it is worked out
  // by writing them.
  if (options.exact) return std::make_unique<ExactMode>(out, tally, options.tolerance, options.printer);
  return std::make_unique<DefaultMode>(out, tally, wanted);
}

}  // namespace converter
