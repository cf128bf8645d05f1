// Cutting the head's path into layers by height, as a slicer's preview does:
// a layer begins with the first extrusion at a new height. Travel away from
// the layer's height (a Z hop, the climb to the next layer) waits until it
// is known where it belongs: to the next layer when that layer begins at
// the travel's height, to the current one otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "view/head_path.h"

namespace view {

// One line's part of the drawing.
struct Step {
  enum Kind {
    Travel,
    Extrusion,
    Frame,  // a G92 that renames X or Y: `motion` from the old name to the new,
            // the machine standing at `machine`
  };
  Kind kind = Travel;
  std::uint64_t line = 0;
  double z = 0;   // the height at its end
  Motion motion;
  Position machine{};  // Frame: the machine's position
  double speedFactor = 100, flowFactor = 100;
};

struct PlacedStep {
  bool startsLayer = false;  // the first step of a new layer, at height `z`
  double z = 0;
  Step step;
};

struct LayerSplit {
  bool haveLayer = false;
  double layerZ = 0;
  bool startPending = false;
  std::vector<Step> waiting;
};

// Heights this close are one layer: relative Z steps add up with rounding.
bool sameHeight(double a, double b);

// Feeds one step; appends to `placed` the steps whose layer is now known, in
// their order.
void splitStep(LayerSplit& split, const Step& step, std::vector<PlacedStep>& placed);

// Places what still waits, at the end of the file.
void finishSplit(LayerSplit& split, std::vector<PlacedStep>& placed);

}  // namespace view
