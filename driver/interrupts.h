// Ctrl-C, a closed terminal or a polite kill end a run in the original file,
// not in half a conversion: the signal only sets a flag, and the run stops at
// its next safe point, between blocks of the backup or of the pass.
#pragma once

#include <stdexcept>

// Turns SIGINT, SIGTERM, SIGHUP and SIGQUIT into the flag, except those the
// tool was started with ignored (nohup, a shell's background job). Ignores
// SIGPIPE, so that a console closed early (`orvane part.gcode | head -1`)
// only loses its lines instead of ending the run.
void catchInterrupts();

// The first interrupting signal received, or 0.
int receivedInterrupt();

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
