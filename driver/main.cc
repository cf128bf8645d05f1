#include <csignal>
#include <iostream>

#include "driver/arguments.h"
#include "driver/interrupts.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  // A program started with no argument at all, not even its name, has argc 0.
  const CommandLine line = parseCommandLine({argv + (argc > 0), argv + argc}, pathExists);
  if (line.request != Request::convert) return answerWithoutConverting(line, std::cout, std::cerr);
  // Past a file-size limit a write then fails with a message and the file
  // is restored, rather than the run being killed half way.
  std::signal(SIGXFSZ, SIG_IGN);
  catchInterrupts();
  return runConversion(line.path, std::cout, line.options);
}
