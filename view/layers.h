// Cutting the head's path into layers, as a slicer's preview does. Where the
// file marks its layers (`;LAYER:3`, `;LAYER_CHANGE`), a layer begins with
// the first extrusion after a mark. Otherwise a layer begins with the first extrusion at a new height;
// where Z rises along the extrusion (a spiral vase, or exact mode raising Z
// smoothly along a move's segments), a layer spans one layer height, the
// last step between two flat layers (the first layer's height before one).
// Travel away from the layer's height (a Z hop, the climb to the next
// layer) waits until it is known where it belongs: to the next layer when
// that layer begins at the travel's height, to the current one otherwise.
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
  bool afterLayerMark = false;  // a layer mark came since the step before
  int feature = -1;             // the file's feature type (GcodeReader::features), -1 for none
  double seconds = 0;  // the planned time of the moves since the step before, this one's included
  double z = 0;   // the height at its end
  Motion motion;
  Position machine{};  // Frame: the machine's position
  double speedFactor = 100, flowFactor = 100;
  // Its feed turns the bed at the header's --max-turn-rate: lowered for it.
  bool turnLowered = false;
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
  bool byMarks = false;      // the file marks its layers
  bool markPending = false;  // a mark waits for its layer's first extrusion
  double layerHeight = 0;    // the last step between two flat layers
  bool rising = false;       // Z rises along this layer's extrusion
};

// Heights this close are one layer: relative Z steps add up with rounding.
bool sameHeight(double a, double b);

// Feeds one step; appends to `placed` the steps whose layer is now known, in
// their order.
void splitStep(LayerSplit& split, const Step& step, std::vector<PlacedStep>& placed);

// Places what still waits, at the end of the file.
void finishSplit(LayerSplit& split, std::vector<PlacedStep>& placed);

}  // namespace view
