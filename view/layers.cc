#include "view/layers.h"

#include <cmath>

namespace view {
namespace {

// Travel that never reaches an extrusion (a file of travel alone) is placed
// in pieces of this many steps, so that waiting needs no more memory.
constexpr std::size_t MOST_WAITING = 4096;

void beginLayer(LayerSplit& split, double z) {
  split.haveLayer = true;
  split.layerZ = z;
  split.startPending = true;
}

void place(LayerSplit& split, const Step& step, std::vector<PlacedStep>& placed) {
  if (!split.haveLayer) beginLayer(split, step.z);
  PlacedStep p;
  p.startsLayer = split.startPending;
  split.startPending = false;
  p.z = split.layerZ;
  p.step = step;
  placed.push_back(std::move(p));
}

void placeWaiting(LayerSplit& split, std::size_t count, std::vector<PlacedStep>& placed) {
  for (std::size_t i = 0; i < count; ++i) place(split, split.waiting[i], placed);
  split.waiting.erase(split.waiting.begin(), split.waiting.begin() + count);
}

}  // namespace

bool sameHeight(double a, double b) { return std::abs(a - b) <= 1e-6; }

void splitStep(LayerSplit& split, const Step& step, std::vector<PlacedStep>& placed) {
  bool atLayer = split.haveLayer && sameHeight(step.z, split.layerZ);
  if (atLayer) {
    placeWaiting(split, split.waiting.size(), placed);
    place(split, step, placed);
    return;
  }
  if (step.kind != Step::Extrusion) {
    split.waiting.push_back(step);
    if (split.waiting.size() > MOST_WAITING) placeWaiting(split, MOST_WAITING / 2, placed);
    return;
  }
  // A new layer: what waits at its height since the last change of height
  // leads into it; what waits before that belongs to the layer it leaves.
  std::size_t lead = split.waiting.size();
  while (lead > 0 && sameHeight(split.waiting[lead - 1].z, step.z)) --lead;
  if (split.haveLayer) placeWaiting(split, lead, placed);
  beginLayer(split, step.z);
  placeWaiting(split, split.waiting.size(), placed);
  place(split, step, placed);
}

void finishSplit(LayerSplit& split, std::vector<PlacedStep>& placed) {
  placeWaiting(split, split.waiting.size(), placed);
}

}  // namespace view
