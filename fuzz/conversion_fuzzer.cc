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
#include "tests/physical/cartesian_reading.h"
#include "tests/physical/conversion_check.h"
#include "tests/physical/move_kinds.h"
#include "words/words.h"

namespace {

// Inputs that would write more segment lines than this are not interesting.
constexpr double MAX_SEGMENTS = 1000;
// Nor are extruder and Z positions beyond a thousand kilometres: their
// roundings outgrow a line's filament before any print gets there.
constexpr double MAX_POSITION = 1e6;

void splitLines(std::string_view text, std::vector<std::string_view>& lines) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(trimView(text.substr(start, end - start)));
    start = end + 1;
  }
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != s.npos; }

// Whether the input's segment lines stay few enough to check quickly, and its
// extruder and Z positions small enough to check at all.
bool withinCheckedScale(const std::vector<std::string_view>& lines) {
  CartesianMachine machine;
  GcodeWords words;
  double segments = 0;
  for (std::string_view line : lines) {
    if (!line.empty() && line.front() == ';') continue;
    const CartesianLine read = readCartesianLine(machine, line, words);
    if (!(std::fabs(machine.extruder) < MAX_POSITION && std::fabs(read.filament) < MAX_POSITION &&
          std::fabs(machine.z) < MAX_POSITION))
      return false;
    if (read.motion == Motion::None) continue;
    const double length = lengthOf(read.path);
    if (!std::isfinite(length)) return true;  // refused there
    segments += std::fmax(1, 3 * length);
    if (segments > MAX_SEGMENTS) return false;
  }
  return true;
}

// A converter that predates arcs, relative modes and moves in any word order
// converts only G0/G1 lines whose words are X then Y (a feed word may stand
// first), with one E word third or fourth, and reads a negative E in its own
// way: only inputs without anything else are held to the checks then.
bool firstConverterReads(const std::vector<std::string_view>& lines) {
  CartesianMachine machine;
  GcodeWords words;
  std::vector<std::string_view> spaced;
  for (std::string_view line : lines) {
    if (!line.empty() && line.front() == ';') continue;
    const CartesianLine read = readCartesianLine(machine, line, words);
    if (read.motion == Motion::ClockwiseArc || read.motion == Motion::CounterClockwiseArc || read.renamesXY ||
        read.refusal || spells(words.command, "G91") || spells(words.command, "M83"))
      return false;
    const bool moveCommand = spells(words.command, "G0") || spells(words.command, "G1") ||
                             spells(words.command, "G00") || spells(words.command, "G01");
    if (!moveCommand && !contains(line, "G0 ") && !contains(line, "G1 ")) continue;
    if (!moveCommand || line.find_first_of("\t\f\v\rabcdefghijklmnopqrstuvwxyz") != line.npos) return false;
    if (read.extrudes && read.extruderTarget < 0) return false;
    if (read.motion == Motion::None) continue;
    spaced.clear();
    splitViews(line, ' ', spaced);
    std::size_t x = spaced.size() > 1 && beginsWith(spaced[1], 'F') ? 2 : 1;
    if (!(spaced[0] == "G0" || spaced[0] == "G1") || spaced.size() <= x + 1 || !beginsWith(spaced[x], 'X') ||
        !beginsWith(spaced[x + 1], 'Y'))
      return false;
    int extruderWords = 0, feedWords = x - 1;
    for (std::size_t k = x + 2; k < spaced.size(); ++k) {
      const std::string_view word = spaced[k];
      if (word.empty() || !(beginsWith(word, 'E') || beginsWith(word, 'F') || beginsWith(word, 'Z'))) return false;
      if (beginsWith(word, 'E') && (++extruderWords > 1 || k - x + 1 > 4)) return false;
      if (beginsWith(word, 'F') && ++feedWords > 1) return false;
    }
  }
  return true;
}

}  // namespace

std::string conversionFaultsOf(std::string_view input) {
  std::vector<std::string_view> lines;
  splitLines(input, lines);
  if (!withinCheckedScale(lines)) return "";
  if (!CONVERTER_READS_EVERY_MOVE && !firstConverterReads(lines)) return "";

  LineReader reader(readFromMemory(input), 64);  // small blocks: lines cross block edges often
  std::string output;
  OutputBuffer out([&](std::string_view bytes) { output.append(bytes); }, 256);
  MachineState state;
  std::ostringstream console;
  try {
    convertLines(reader, out, state, console, 0);
  } catch (const std::range_error&) {
    return "";
  }

  CheckOptions options;
  options.keptFailures = 3;
  // That converter's angles may sweep clockwise through 0 the long way, its
  // overrides stay in force at the end, and its running extruder position
  // lags some E words: those checks wait for the one that reads every move.
  if (!CONVERTER_READS_EVERY_MOVE) options.ignored = {Fault::AngleStep, Fault::FactorAtEnd, Fault::FilamentShare};
  const CheckReport report = checkConversion(input, output, options);
  return report.passed() ? "" : describeFailures(report);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string faults = conversionFaultsOf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!faults.empty()) {
    std::fprintf(stderr, "invariant broken:\n%s", faults.c_str());
    std::abort();
  }
  return 0;
}
