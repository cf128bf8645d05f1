// Writes a deterministic, realistic print for the benchmark: per layer a few
// perimeters (polygons of short edges) and a zig-zag infill, absolute E,
// travel with retraction between them.
//
//   make_print centred|offset LAYERS > print.gcode
//
// "centred" prints about the machine's centre, so every perimeter is a whole
// turn of the angle; "offset" prints the same part 150 units away, where the
// angle never turns.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double e = 0;
double centreX = 0, centreY = 0;

void travel(double x, double y) {
  std::printf("G1 E%.5f F2400\n", e - 0.8);  // retract
  std::printf("G0 F6000 X%.3f Y%.3f\n", centreX + x, centreY + y);
  std::printf("G1 E%.5f F2400\n", e);  // prime
}

void extrude(double x, double y, double length) {
  e += length * 0.0333;
  std::printf("G1 X%.3f Y%.3f E%.5f\n", centreX + x, centreY + y, e);
}

void perimeter(double radius, int edges) {
  const double pi = 3.14159265358979323846;
  travel(radius, 0);
  std::printf("G1 F1800\n");
  double edge = 2 * radius * std::sin(pi / edges);
  for (int i = 1; i <= edges; ++i) {
    double a = 2 * pi * i / edges;
    extrude(radius * std::cos(a), radius * std::sin(a), edge);
  }
}

void infill(double half, double spacing, bool alongX) {
  travel(-half, -half);
  bool forward = true;
  for (double c = -half; c <= half; c += spacing) {
    double from = forward ? -half : half, to = forward ? half : -half;
    if (alongX) {
      extrude(from, c, spacing);
      extrude(to, c, 2 * half);
    } else {
      extrude(c, from, spacing);
      extrude(c, to, 2 * half);
    }
    forward = !forward;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "centred") != 0 && std::strcmp(argv[1], "offset") != 0)) {
    std::fprintf(stderr, "usage: make_print centred|offset LAYERS\n");
    return 2;
  }
  if (std::strcmp(argv[1], "offset") == 0) centreX = centreY = 150;
  const int layers = std::atoi(argv[2]);
  std::printf("; generated benchmark print\nM82\nM104 S210\nG28\nG92 E0\n");
  for (int layer = 0; layer < layers; ++layer) {
    std::printf(";LAYER:%d\nG1 Z%.2f F1200\n", layer, 0.2 + 0.2 * layer);
    for (int p = 0; p < 3; ++p) perimeter(30 - 0.45 * p, 180);
    for (int p = 0; p < 15; ++p) perimeter(12 - 0.6 * p, 72);  // a boss with a hole
    infill(20, 1.2, layer % 2 == 0);
    std::printf("G92 E0\n");
    e = 0;
  }
  std::printf("M104 S0\nM84\n");
  return 0;
}
