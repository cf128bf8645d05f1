// Nanoseconds per call of the per-segment number work: the "%.10lf" text of
// the values segment lines carry, and the angle unwrap on the angles of a
// print that turns about the centre.
//
//   build/micro_bench [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "converter/angle_unwrap.h"
#include "format/number_text.h"

using converter::AngleUnwrapper;
using format::NUMBER_TEXT_CAPACITY;
using format::fitsNumberText;
using format::formatFixed10;
using converter::unwrapAngle;

namespace {

constexpr std::size_t COUNT = 1 << 14;

std::vector<double> uniform(double low, double high) {
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> value(low, high);
  std::vector<double> values(COUNT);
  for (double& v : values) v = value(random);
  return values;
}

void formatEach(benchmark::State& state, const std::vector<double>& values) {
  char text[NUMBER_TEXT_CAPACITY];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatFixed10(values[i], text));
    benchmark::ClobberMemory();
    i = (i + 1) & (COUNT - 1);
  }
}

// Radii of both prints, angles of the centred one before its re-base, and
// extruder positions within a layer.
void BM_FormatRadius(benchmark::State& state) { formatEach(state, uniform(0, 250)); }
void BM_FormatAngle(benchmark::State& state) { formatEach(state, uniform(0, 1000000)); }
void BM_FormatExtruder(benchmark::State& state) { formatEach(state, uniform(0, 90)); }
void BM_FormatSmall(benchmark::State& state) { formatEach(state, uniform(-1, 1)); }
BENCHMARK(BM_FormatRadius);
BENCHMARK(BM_FormatAngle);
BENCHMARK(BM_FormatExtruder);
BENCHMARK(BM_FormatSmall);

void BM_Printf(benchmark::State& state) {
  const std::vector<double> values = uniform(0, 250);
  char text[NUMBER_TEXT_CAPACITY];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.10lf", values[i]));
    i = (i + 1) & (COUNT - 1);
  }
}
BENCHMARK(BM_Printf);

void BM_FitsNumberText(benchmark::State& state) {
  const std::vector<double> values = uniform(-1000, 1000000);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fitsNumberText(values[i]));
    i = (i + 1) & (COUNT - 1);
  }
}
BENCHMARK(BM_FitsNumberText);

// Raw angles of points walking round the centre, a turn every 540 segments
// as on the centred print's perimeters, with a reversal now and then as
// infill lines through the centre make.
std::vector<double> turningAngles() {
  std::mt19937_64 random(3);
  std::vector<double> angles(COUNT);
  double a = 0, step = 360.0 / 540;
  for (double& raw : angles) {
    if (random() % 2000 == 0) step = -step;
    a += step * (1 + 1e-3 * static_cast<double>(random() % 1000));
    raw = std::remainder(a, 360.0);
  }
  return angles;
}

template <class Unwrap>
void unwrapEach(benchmark::State& state, Unwrap unwrap) {
  const std::vector<double> angles = turningAngles();
  double last = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    last = unwrap(last, angles[i]);
    i = (i + 1) & (COUNT - 1);
    if (i == 0 && last > 1000000) last = std::fmod(last, 360);  // as the re-base does
  }
  benchmark::DoNotOptimize(last);
}

void BM_UnwrapAngle(benchmark::State& state) { unwrapEach(state, unwrapAngle); }
BENCHMARK(BM_UnwrapAngle);

void BM_AngleUnwrapper(benchmark::State& state) {
  AngleUnwrapper unwrapper;
  unwrapEach(state, [&unwrapper](double last, double angle) { return unwrapper.unwrap(last, angle); });
}
BENCHMARK(BM_AngleUnwrapper);

}  // namespace

BENCHMARK_MAIN();
