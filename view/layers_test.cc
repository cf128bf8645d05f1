/*
 * Feeds short scripts of steps through splitStep and finishSplit and checks which layer each step
 * lands in. The table covers hops, climbs, descents and rounding by comparing layer numbers; the
 * long run checks instead that the queue of waiting steps stays bounded and that no step is lost.
 */
#include "view/layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace view {
namespace {

// Steps written as "e0.2" (extrusion at Z 0.2) or "t0.6" (travel at 0.6);
// the result as the layer each step lands in, by its line.
std::vector<int> layersOf(const std::vector<std::string>& steps) {
  LayerSplit split;
  std::vector<PlacedStep> placed;
  std::uint64_t line = 0;
  for (const std::string& s : steps) {
    Step step;
    step.kind = s[0] == 'e' ? Step::Extrusion : Step::Travel;
    step.z = std::stod(s.substr(1));
    step.line = ++line;
    splitStep(split, step, placed);
  }
  finishSplit(split, placed);
  // A step that is never placed keeps -1 and so fails the comparison with the expected layers.
  std::vector<int> layers(steps.size(), -1);
  int layer = -1;
  std::uint64_t expectedLine = 1;
  for (const PlacedStep& p : placed) {
    // Layers are numbered from 0 by counting the flags, so a first step placed without its flag
    // would also show as -1.
    if (p.startsLayer) ++layer;
    EXPECT_EQ(p.step.line, expectedLine++) << "steps keep their order";
    layers[p.step.line - 1] = layer;
  }
  return layers;
}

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
      {"spiral vase: every height its own layer", {"e0.2", "e0.21", "e0.22"}, {0, 1, 2}},
      {"travel left at the end goes to the last layer", {"e0.2", "t5", "t5"}, {0, 0, 0}},
      {"a file of travel alone is one layer", {"t0", "t1", "t2"}, {0, 0, 0}},
      {"back down (one object after another)", {"e0.2", "e0.4", "t0.2", "e0.2"}, {0, 1, 2, 2}},
      {"relative steps adding up with rounding are one height", {"e0.6", "t1", "e0.6000000001"}, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(layersOf(c.steps), c.layers) << c.what;
}

// Step 4097 overfills the queue: 2048 steps are placed and begin a layer at height 1. Step 4098 is
// at that height, so it releases the other 2049, and later travel is placed at once. The closing
// extrusion at 0.2 begins a second layer.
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
    EXPECT_LE(split.waiting.size(), 4097u);
  }
  finishSplit(split, placed);
  EXPECT_EQ(placed.size(), steps.size());
}

}  // namespace
}  // namespace view
