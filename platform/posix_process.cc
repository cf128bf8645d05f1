// Arguments, console and interrupting signals on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "platform/process.h"

namespace {

volatile std::sig_atomic_t received = 0;

void noteSignal(int signal) {
  if (received == 0) received = signal;
}

}  // namespace

std::vector<std::string> decodeArguments(int argc, char** argv) {
  // A program started with no argument at all, not even its name, has argc 0.
  return {argv + (argc > 0), argv + argc};
}

void prepareConsole() {}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

void catchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART: a console write blocked on a full pipe returns, so
  // the run reaches its next safe point; the disk's calls retry EINTR.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction before;
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

int receivedInterrupt() { return received; }

const char* interruptName(int interrupt) {
  switch (interrupt) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "a signal";
  }
}

void keepRunningPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }
