// Ctrl-C, a closed terminal or a polite kill end a run in the original file,
// not in half a conversion: the signal only sets a flag (platform/process.h),
// and the run stops at its next safe point, between blocks of the backup or
// of the pass.
#pragma once

#include <stdexcept>

// What a run stopped by a signal raises at its next safe point.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signal);
  int signal() const { return signal_; }

 private:
  int signal_;
};

// Raises Interrupted once a signal has arrived.
void stopIfInterrupted();
