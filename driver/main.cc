#include <csignal>
#include <iostream>

#include "driver/interrupts.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  if (argc <= 1) {
    std::cout << "Error: No Input File Specified!" << std::endl;
    return 1;
  }
  // Past a file-size limit a write then fails with a message and the file
  // is restored, rather than the run being killed half way.
  std::signal(SIGXFSZ, SIG_IGN);
  catchInterrupts();
  return runConversion(argv[1], std::cout);
}
