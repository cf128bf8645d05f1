// A progress line on standard error for runs that take more than a second:
// rewritten in place on a terminal, a line per tenth of the file otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace view {

struct Progress {
  std::FILE* out = stderr;
  bool terminal = false;
  std::string name;  // the file being read
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastShown{};
  bool shown = false;
  int lastTenth = -1;
};

// Notes that `done` of `total` bytes are read.
void showProgress(Progress& progress, std::uint64_t done, std::uint64_t total);
// Clears the line on a terminal, so that a console line can be written;
// the next showProgress writes it again.
void clearProgress(Progress& progress);
// Ends the line, if one was shown.
void endProgress(Progress& progress);

}  // namespace view
