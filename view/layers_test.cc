/*
 * Checks how splitStep and finishSplit cut a sequence of steps into layers, first by height alone
 * and then by layer marks. A helper turns short step words into steps, feeds them through one
 * fresh LayerSplit and returns the layer index each one lands in, which the tables compare with
 * the expected indices. The last test feeds a long travel directly, to bound how many steps may
 * wait at once.
 */
#include "view/layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace view {
namespace {

// Steps written as "e0.2" (extrusion at Z 0.2), "r0.3" (extrusion rising
// from the last step's height to 0.3) or "t0.6" (travel at 0.6), an "m"
// before one when a layer mark comes before it; the result as the layer
// each step lands in, by its line.
std::vector<int> layersOf(const std::vector<std::string>& steps) {
  LayerSplit split;
  std::vector<PlacedStep> placed;
  std::uint64_t line = 0;
  // Nothing comes before the first step, so a rising one starts from 0: a leading "r0.2" climbs
  // from 0 to 0.2.
  double z = 0;
  for (std::string s : steps) {
    Step step;
    step.afterLayerMark = s[0] == 'm';
    if (step.afterLayerMark) s.erase(0, 1);
    step.kind = s[0] == 't' ? Step::Travel : Step::Extrusion;
    step.z = std::stod(s.substr(1));
    // Only a rising step gets a Z difference along its motion: "r0.5" after "e0.4" goes from 0.4
    // to 0.5, while "e0.5" starts and ends at 0.5.
    step.motion.from[Z] = s[0] == 'r' ? z : step.z;
    step.motion.to[Z] = z = step.z;
    step.line = ++line;
    splitStep(split, step, placed);
  }
  // Travel at the end of a case may still be waiting; without this call it would keep the -1 set
  // below.
  finishSplit(split, placed);
  // A -1 left in the result shows a step that was never placed, or one placed before any layer had
  // started.
  std::vector<int> layers(steps.size(), -1);
  int layer = -1;
  std::uint64_t expectedLine = 1;
  for (const PlacedStep& p : placed) {
    if (p.startsLayer) ++layer;
    EXPECT_EQ(p.step.line, expectedLine++) << "steps keep their order";
    layers[p.step.line - 1] = layer;
  }
  return layers;
}

// In the spiral vase case the step from 0.2 to 0.4 gives a layer height of 0.2, so the layer begun
// at 0.4 lasts until the extrusion reaches 0.6, and "r0.6" is the first step of layer 2.
TEST(Layers, ByTheHeightOfTheExtrusion) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<int> layers;
  } cases[] = {
      {"travel to the start leads into the first layer", {"t0", "t0.2", "e0.2", "e0.2"}, {0, 0, 0, 0}},
      {"the climb and travel to the next layer's start belong to it",
       {"e0.2", "t0.4", "t0.4", "e0.4"}, {0, 1, 1, 1}},
      {"a Z hop within a layer stays in it", {"e0.2", "t0.6", "t0.6", "t0.2", "e0.2"}, {0, 0, 0, 0, 0}},
      {"a hop, then the next layer: the hop stays behind", {"e0.2", "t0.8", "t0.4", "e0.4"}, {0, 0, 1, 1}},
      {"flat extrusion at every new height: each its own layer", {"e0.2", "e0.21", "e0.22"}, {0, 1, 2}},
      {"spiral vase raised along every move: a layer per layer height",
       {"e0.2", "e0.4", "r0.45", "r0.5", "r0.55", "r0.6", "r0.65"}, {0, 1, 1, 1, 1, 2, 2}},
      {"raised on a move's first segment alone (the default mode)",
       {"e0.2", "e0.4", "r0.5", "e0.5", "r0.6", "e0.6", "r0.7"}, {0, 1, 1, 1, 2, 2, 2}},
      {"a spiral from the first layer: its height is the band", {"r0.2", "r0.3", "r0.4", "r0.5"}, {0, 0, 1, 1}},
      {"travel left at the end goes to the last layer", {"e0.2", "t5", "t5"}, {0, 0, 0}},
      {"a file of travel alone is one layer", {"t0", "t1", "t2"}, {0, 0, 0}},
      {"back down (one object after another)", {"e0.2", "e0.4", "t0.2", "e0.2"}, {0, 1, 2, 2}},
      {"relative steps adding up with rounding are one height", {"e0.6", "t1", "e0.6000000001"}, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(layersOf(c.steps), c.layers) << c.what;
}

TEST(Layers, ByTheSlicersLayerMarks) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<int> layers;
  } cases[] = {
      {"a layer begins at the first extrusion after its mark, whatever its height",
       {"me0.2", "e0.4", "me0.4", "r0.5", "me0.5"}, {0, 0, 1, 1, 2}},
      {"travel after the mark at the layer's height leads into it", {"me0.2", "mt0.4", "e0.4"}, {0, 1, 1}},
      {"travel after the mark at a lift's height (KISSlicer) stays behind, as by height",
       {"me0.2", "t0.5", "mt0.5", "e0.4"}, {0, 0, 0, 1}},
      {"a climb before the mark (Cura) leads into the layer", {"me0.2", "t0.4", "t0.4", "me0.4"}, {0, 1, 1, 1}},
      {"a hop before the mark stays behind", {"me0.2", "t0.8", "mt0.4", "e0.4"}, {0, 0, 1, 1}},
      {"a mark with no extrusion after it before the next", {"me0.2", "mt0.4", "mt0.6", "e0.6"}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(layersOf(c.steps), c.layers) << c.what;
}

TEST(Layers, LongTravelWithoutExtrusionIsPlacedAsItComes) {
  std::vector<std::string> steps(10000, "t1");
  steps.push_back("e0.2");
  LayerSplit split;
  std::vector<PlacedStep> placed;
  for (const std::string& s : steps) {
    Step step;
    step.kind = s[0] == 'e' ? Step::Extrusion : Step::Travel;
    step.z = std::stod(s.substr(1));
    splitStep(split, step, placed);
    // Checked after each call, so the bound must hold all along and not just at the end, when the
    // extrusion settles where travel belongs.
    EXPECT_LE(split.waiting.size(), 4097u);
  }
  finishSplit(split, placed);
  // Steps placed early must be neither lost nor placed a second time.
  EXPECT_EQ(placed.size(), steps.size());
}

}  // namespace
}  // namespace view
