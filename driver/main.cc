#include <iostream>

#include "driver/arguments.h"
#include "driver/run.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  prepareConsole();
  CommandLine line = parseCommandLine(decodeArguments(argc, argv), pathExists);
  line.options.chunkBytes = chunkBytesFromEnvironment();
  if (line.request != Request::convert) return answerWithoutConverting(line, std::cout, std::cerr);
  // Past a file-size limit a write then fails with a message and the file
  // is restored, rather than the run being killed half way.
  keepRunningPastFileSizeLimit();
  catchInterrupts();
  return runConversion(line.path, std::cout, systemDisk(), line.options);
}
