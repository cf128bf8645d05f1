#include "view/layers.h"

#include <algorithm>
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

namespace {

void placeAll(LayerSplit& split, const Step& step, std::vector<PlacedStep>& placed) {
  placeWaiting(split, split.waiting.size(), placed);
  place(split, step, placed);
}

void wait(LayerSplit& split, const Step& step, std::vector<PlacedStep>& placed) {
  split.waiting.push_back(step);
  if (split.waiting.size() <= MOST_WAITING) return;
  placeWaiting(split, MOST_WAITING / 2, placed);
}

// What waits at the new layer's height since the last change of height
// leads into it; what waits before that belongs to the layer it leaves,
// whichever side of a layer mark it stands (Cura climbs before its mark,
// KISSlicer travels at its lift's height after it): so a file cut by its
// marks and its conversion cut by heights place their travel alike.
std::size_t leadOf(const LayerSplit& split, double z) {
  std::size_t lead = split.waiting.size();
  while (lead > 0 && sameHeight(split.waiting[lead - 1].z, z)) --lead;
  return lead;
}

void splitByMarks(LayerSplit& split, const Step& step, std::vector<PlacedStep>& placed) {
  const bool away = split.haveLayer && !sameHeight(step.z, split.layerZ);
  if (step.kind != Step::Extrusion && (split.markPending || away)) return wait(split, step, placed);
  if (!split.markPending) return placeAll(split, step, placed);
  split.markPending = false;
  if (split.haveLayer) placeWaiting(split, leadOf(split, step.z), placed);
  beginLayer(split, step.z);
  placeAll(split, step, placed);
}

bool risesAlong(const Step& step) {
  return step.kind == Step::Extrusion && !sameHeight(step.motion.from[Z], step.motion.to[Z]);
}

void splitByHeight(LayerSplit& split, const Step& step, std::vector<PlacedStep>& placed) {
  const bool rises = risesAlong(step);
  const double band = split.layerHeight > 0 ? split.layerHeight : split.layerZ;
  const bool withinBand = (split.rising || rises) && step.z > split.layerZ &&
                          step.z < split.layerZ + band - 1e-6;
  if (split.haveLayer && (sameHeight(step.z, split.layerZ) || withinBand)) {
    split.rising = split.rising || rises;
    return placeAll(split, step, placed);
  }
  if (step.kind != Step::Extrusion) return wait(split, step, placed);
  // A new layer.
  if (split.haveLayer) {
    placeWaiting(split, leadOf(split, step.z), placed);
    if (!rises && !split.rising) split.layerHeight = std::abs(step.z - split.layerZ);
  }
  split.rising = rises;
  beginLayer(split, step.z);
  placeAll(split, step, placed);
}

}  // namespace

void splitStep(LayerSplit& split, const Step& step, std::vector<PlacedStep>& placed) {
  if (step.afterLayerMark) {
    split.byMarks = true;
    split.markPending = true;
  }
  (split.byMarks ? splitByMarks : splitByHeight)(split, step, placed);
}

void finishSplit(LayerSplit& split, std::vector<PlacedStep>& placed) {
  placeWaiting(split, split.waiting.size(), placed);
}

}  // namespace view
