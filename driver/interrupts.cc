/*
 * Turns the flag a signal left into an exception that keeps the signal's number.
 */
#include "driver/interrupts.h"

#include <string>

#include "platform/process.h"

Interrupted::Interrupted(int signal)
    : std::runtime_error(std::string("interrupted by ") + interruptName(signal)), signal_(signal) {}

void stopIfInterrupted() {
  if (int signal = receivedInterrupt()) throw Interrupted(signal);
}
