// libFuzzer target: converts arbitrary bytes in memory and holds the output
// to its input as the machines that run them see them
// (tests/physical/conversion_check.h): the header first, lines that are not
// moves unchanged, every written point on its input line's path and the last
// at the target, the filament of every line fed, no half-turn sweeps, the
// overrides of the radius bands and back at 100 at the end, every written
// number finite. A move the converter refuses (std::range_error) is a valid
// outcome.
#include "fuzz/conversion_fuzzer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "converter/conversion_pass.h"
#include "converter/parallel_pass.h"
#include "words/move_kind.h"
#include "tests/physical/cartesian_reading.h"
#include "tests/physical/conversion_check.h"
#include "machine/gcode_line.h"

using words::LineReader;
using converter::MachineState;
using format::OutputBuffer;
using converter::convertLines;
using converter::gcodeLines;
using words::readFromMemory;

namespace {

using physical::CartesianLine;
using physical::CartesianMachine;
using physical::Motion;

// Inputs that would write more segment lines than this are not interesting.
constexpr double MAX_SEGMENTS = 1000;
// Positions beyond a thousand kilometres (extruder, Z, points and arc
// centres) are converted, for the sanitizers, but not checked: their
// roundings outgrow a segment, or a line's filament, before any print gets
// there.
constexpr double MAX_POSITION = 1e6;

void splitLines(std::string_view text, std::vector<std::string_view>& lines) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(machine::trimBlanks(text.substr(start, end - start)));
    start = end + 1;
  }
}

struct Scale {
  bool fewSegments = true;  // few enough to be worth converting
  bool checkable = true;    // every position small enough to check
};

Scale scaleOf(const std::vector<std::string_view>& lines) {
  CartesianMachine cartesian;
  const machine::Position& at = cartesian.firmware.position;
  Scale scale;
  double segments = 0;
  for (std::string_view line : lines) {
    if (!line.empty() && line.front() == ';') continue;
    const CartesianLine read = physical::readCartesianLine(cartesian, line);
    if (!(std::fabs(at[machine::E]) < MAX_POSITION && std::fabs(read.filament) < MAX_POSITION &&
          std::fabs(at[machine::Z]) < MAX_POSITION))
      scale.checkable = false;
    if (read.motion == Motion::None) continue;
    if (!(machine::sizeOf(read.path) < MAX_POSITION)) scale.checkable = false;
    const double length = machine::lengthOf(read.path);
    if (!std::isfinite(length)) break;  // refused there
    segments += std::fmax(1, 3 * length);
    if (segments > MAX_SEGMENTS) scale.fewSegments = false;
  }
  return scale;
}

struct Pass {
  std::string output, console, refusal;
  // A refused file is restored: what was written of it before is no one's.
  bool operator==(const Pass& other) const {
    return refusal == other.refusal && console == other.console && (!refusal.empty() || output == other.output);
  }
};

// The input converted line after line, or in chunks of `chunkBytes` on two
// workers.
Pass convertedBy(std::string_view input, const converter::ConversionOptions& options, std::size_t chunkBytes) {
  Pass pass;
  std::ostringstream console;
  try {
    if (chunkBytes == 0) {
      LineReader reader = gcodeLines(readFromMemory(input), 64);  // small blocks: lines cross block edges often
      OutputBuffer out([&](std::string_view bytes) { pass.output.append(bytes); }, 256);
      MachineState state;
      convertLines(reader, out, state, console, 0, options);
    } else {
      converter::ConversionOptions chunked = options;
      chunked.jobs = 2;
      chunked.chunkBytes = chunkBytes;
      converter::convertInChunks(readFromMemory(input), [&](std::string_view bytes) { pass.output.append(bytes); },
                                 console, 0, chunked);
    }
  } catch (const std::range_error& refusal) {
    pass.refusal = refusal.what();
  }
  pass.console = console.str();
  return pass;
}

// The chunk size an input is cut into: any from 1 byte to a few hundred,
// as the input's bytes fall.
std::size_t chunkBytesFor(std::string_view input) {
  std::uint32_t hash = 2166136261u;
  for (char c : input) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return 1 + hash % 400;
}

}  // namespace

std::string conversionFaultsOf(std::string_view input) {
  std::vector<std::string_view> lines;
  // The tool skips a byte-order mark: the first line is a move then.
  splitLines(input.starts_with("\xEF\xBB\xBF") ? input.substr(3) : input, lines);
  const Scale scale = scaleOf(lines);
  if (!scale.fewSegments) return "";

  // Both modes, each held to its own checks.
  for (const bool exact : {false, true}) {
    converter::ConversionOptions conversion;
    conversion.exact = exact;
    const Pass single = convertedBy(input, conversion, 0);
    // Cut into chunks, the same bytes, console and refusal.
    const std::size_t chunkBytes = chunkBytesFor(input);
    if (!(convertedBy(input, conversion, chunkBytes) == single))
      return std::string(exact ? "--exact: " : "") + "converted in chunks of " + std::to_string(chunkBytes) +
             " bytes, the output differs from one pass's\n";
    if (!single.refusal.empty() || !scale.checkable) return "";
    const std::string& output = single.output;
    physical::CheckOptions options;
    options.keptFailures = 3;
    options.exact = exact;
    const physical::CheckReport report = physical::checkConversion(input, output, options);
    if (!report.passed()) return (exact ? "--exact: " : "") + physical::describeFailures(report);
  }
  return "";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string faults = conversionFaultsOf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!faults.empty()) {
    std::fprintf(stderr, "invariant broken:\n%s", faults.c_str());
    std::abort();
  }
  return 0;
}
