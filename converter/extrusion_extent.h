// Where a print's extrusion lies, gathered cheaply during the pass: the
// nearest and farthest radius of its segment ends and the whole degrees of
// angle they fall in. From it, a note for a print that looks sliced for a
// bed whose origin is a corner rather than the turntable's centre.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace converter {

class ExtrusionExtent {
 public:
  // A segment end that extrudes, at `radius` and raw angle `degrees` in
  // [-180, 180]; both finite.
  void add(double radius, double degrees) {
    if (radius < nearest_) nearest_ = radius;
    if (radius > farthest_) farthest_ = radius;
    unsigned bin = static_cast<unsigned>(degrees + 180);
    if (bin >= DEGREE_BINS) bin = 0;  // +180 is -180
    bins_[bin / 64] |= std::uint64_t{1} << (bin % 64);
  }

  // The segment ends of another part of the print too.
  void add(const ExtrusionExtent& other) {
    if (other.nearest_ < nearest_) nearest_ = other.nearest_;
    if (other.farthest_ > farthest_) farthest_ = other.farthest_;
    for (std::size_t k = 0; k < sizeof bins_ / sizeof *bins_; ++k) bins_[k] |= other.bins_[k];
  }

  bool empty() const { return farthest_ < nearest_; }
  double nearest() const { return nearest_; }
  double farthest() const { return farthest_; }
  // The fewest whole degrees of one arc about the centre that hold every
  // segment end: 360 for a print around the centre.
  int angleSpan() const;

 private:
  static constexpr unsigned DEGREE_BINS = 360;
  double nearest_ = std::numeric_limits<double>::infinity();
  double farthest_ = 0;
  std::uint64_t bins_[(DEGREE_BINS + 63) / 64] = {};
};

// The slicer's bed as the file's own settings give it (PrusaSlicer's and
// Slic3r's "; bed_shape = 0x0,250x0,250x210,0x210"): the box round its
// corners.
struct BedShape {
  bool known = false;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// Reads a "; bed_shape = " comment line; an unreadable one leaves `bed` alone.
void readBedShape(std::string_view line, BedShape& bed);

// The console line for extrusion that lies all on one side of the centre and
// away from it, as a print sliced with the origin at a bed's corner does;
// empty otherwise. An object placed off the centre on purpose gets it too,
// so it asks rather than tells; where the slicer's bed is known, it names
// the --centre that fits.
std::string bedOriginNote(const ExtrusionExtent& extent, const BedShape& bed = {});

}  // namespace converter
