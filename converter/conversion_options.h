// How a run converts: what the command line's options ask for. The default
// is the conversion a file without options has always had.
#pragma once

namespace converter {

struct ConversionOptions {
  // Segments placed by the path and a feed per segment, so that the head runs
  // at the slicer's speed and stays on its path (--exact).
  bool exact = false;
  // How far the head's path may stray from the slicer's in exact mode (units).
  double tolerance = 0.01;
  // Comment lines written through unchanged instead of dropped (--keep-comments).
  bool keepComments = false;
  // Chunks of the file converted side by side (--jobs); 1 converts it line
  // after line in one thread.
  int jobs = 1;
  // The bytes of input in a chunk; 0 for the usual size (tests choose
  // theirs).
  std::size_t chunkBytes = 0;
};

}  // namespace converter
