/*
 * Reports how far a read has come, silent for the first second; on a terminal it then rewrites one
 * line, at least 200 ms apart unless the line was cleared, and elsewhere it prints when the tenth
 * changes.
 */
#include "view/progress.h"

namespace view {

void showProgress(Progress& p, std::uint64_t done, std::uint64_t total) {
  using namespace std::chrono;
  auto now = steady_clock::now();
  if (now - p.start < seconds(1)) return;
  int percent = total > 0 ? static_cast<int>(done * 100.0 / total) : 0;
  if (percent > 100) percent = 100;
  if (p.terminal) {
    if (p.shown && now - p.lastShown < milliseconds(200)) return;
    std::fprintf(p.out, "\rorvane-view: %3d%% of %s (%.0f of %.0f MB)", percent, p.name.c_str(), done / 1e6,
                 total / 1e6);
  } else {
    // lastTenth starts at -1, so the first call to get here prints even at 4% (tenth 0).
    if (percent / 10 == p.lastTenth) return;
    p.lastTenth = percent / 10;
    std::fprintf(p.out, "orvane-view: %3d%% of %s (%.0f of %.0f MB)\n", percent, p.name.c_str(), done / 1e6,
                 total / 1e6);
  }
  std::fflush(p.out);
  p.shown = true;
  p.lastShown = now;
}

void clearProgress(Progress& p) {
  if (p.shown && p.terminal) {
    std::fputs("\r\033[K", p.out);
    std::fflush(p.out);
    // With shown false, the next showProgress skips the 200 ms wait.
    p.shown = false;
  }
}

void endProgress(Progress& p) {
  if (p.shown && p.terminal) {
    std::fputc('\n', p.out);
    std::fflush(p.out);
  }
  p.shown = false;
}

}  // namespace view
