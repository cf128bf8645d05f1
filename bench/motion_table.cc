// The motion a file comes to on the polar printer, in both modes, beside the
// same file on the Cartesian machine it was sliced for: one Markdown table
// row per file, default / exact in each column. The figures come from the physical checks' reading
// of both files (tests/physical), a time model of each firmware written from
// G-code semantics: a move takes its length over its feed, without
// acceleration.
//
//   motion_table FILE...
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "converter/conversion_pass.h"
#include "words/line_reader.h"
#include "format/output_buffer.h"
#include "tests/physical/conversion_check.h"

namespace {

using converter::ConversionOptions;
using words::LineReader;
using converter::MachineState;
using format::OutputBuffer;

std::string readAll(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string converted(const std::string& input, bool exact) {
  std::size_t at = 0;
  LineReader reader([&](char* buffer, std::size_t capacity) {
    const std::size_t n = std::min(capacity, input.size() - at);
    input.copy(buffer, n, at);
    at += n;
    return n;
  });
  std::string output;
  OutputBuffer out([&](std::string_view bytes) { output.append(bytes); });
  MachineState state;
  std::ostringstream console;
  ConversionOptions options;
  options.exact = exact;
  converter::convertLines(reader, out, state, console, 0, options);
  return output;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("| file | time / Cartesian | speed p5–p95 | largest bow | output MB | acceleration p5–p95 | "
              "bed turn p99, fastest (°/s) |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  int failed = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string input = readAll(argv[k]);
    std::string name = argv[k];
    name = name.substr(name.rfind('/') + 1);
    physical::CheckReport reports[2];
    std::size_t sizes[2];
    for (const bool exact : {false, true}) {
      const std::string output = converted(input, exact);
      physical::CheckOptions options;
      options.exact = exact;
      reports[exact] = physical::checkConversion(input, output, options);
      sizes[exact] = output.size();
      if (!reports[exact].passed()) {
        std::fprintf(stderr, "%s%s: %s", name.c_str(), exact ? " --exact" : "",
                     physical::describeFailures(reports[exact]).c_str());
        ++failed;
      }
    }
    // Default / exact in each column.
    const physical::MotionFigures& d = reports[0].figures.motion;
    const physical::MotionFigures& e = reports[1].figures.motion;
    std::printf("| %s | %.2f / %.2f | %.2f–%.2f / %.2f–%.2f | %.3f / %.3f | %.1f / %.1f | %.2f–%.2f / %.2f–%.2f | "
                "%.0f, %.0f / %.0f, %.0f |\n",
                name.c_str(), d.polarMinutes / d.cartesianMinutes, e.polarMinutes / e.cartesianMinutes,
                d.speed.percentile(0.05), d.speed.percentile(0.95), e.speed.percentile(0.05),
                e.speed.percentile(0.95), reports[0].figures.largestBow, reports[1].figures.largestBow,
                sizes[0] / 1e6, sizes[1] / 1e6, d.acceleration.percentile(0.05), d.acceleration.percentile(0.95),
                e.acceleration.percentile(0.05), e.acceleration.percentile(0.95), 100 * d.turnRate.percentile(0.99),
                d.fastestTurn, 100 * e.turnRate.percentile(0.99), e.fastestTurn);
  }
  return failed == 0 ? 0 : 1;
}
