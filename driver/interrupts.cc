#include "driver/interrupts.h"

#include <signal.h>

#include <csignal>
#include <string>

namespace {

volatile std::sig_atomic_t received = 0;

void noteSignal(int signal) {
  if (received == 0) received = signal;
}

const char* nameOf(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "a signal";
  }
}

}  // namespace

void catchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  // Blocking calls carry on; the flag is looked at between blocks anyway.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction before;
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

int receivedInterrupt() { return received; }

Interrupted::Interrupted(int signal)
    : std::runtime_error(std::string("interrupted by ") + nameOf(signal)), signal_(signal) {}

void stopIfInterrupted() {
  if (int signal = received) throw Interrupted(signal);
}
