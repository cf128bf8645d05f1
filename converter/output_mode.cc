#include "converter/output_mode.h"

#include "converter/default_mode.h"
#include "converter/exact_mode.h"

namespace converter {

std::unique_ptr<OutputMode> makeOutputMode(const ConversionOptions& options, format::OutputBuffer& out,
                                           RunTally& tally) {
  if (options.exact) return std::make_unique<ExactMode>(out, tally, options.tolerance);
  return std::make_unique<DefaultMode>(out, tally);
}

}  // namespace converter
