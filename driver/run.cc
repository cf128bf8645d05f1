#include "driver/run.h"

#include <exception>
#include <new>

#include "converter/orvane_converter.h"
#include "driver/interrupts.h"

int runConversion(const std::string& path, std::ostream& console, DiskInterface& disk,
                  const converter::ConversionOptions& options, const converter::Checkpoint& checkpoint) {
  converter::OrvaneConverter converter(path, console, checkpoint, disk, options);
  int status = 1;
  try {
    console << "Processing .... " << converter.getInFile() << std::endl;
    converter.initializeLastKnownPositionHolders();
    converter.setupBackupFile();
    converter.convertGcodeToPcode();
    return 0;
  } catch (const std::exception& error) {
    console << "Orvane Conversion failed for the following reason!!!" << std::endl;
    // The pass names the line it ran out of memory on; anywhere else, a
    // sentence rather than the exception's name.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
      console << "out of memory: the system refused the memory the run asked for" << std::endl;
    } else {
      console << error.what() << std::endl;
    }
    // The shell's convention, so that a script or a loop stops too.
    if (auto* interrupted = dynamic_cast<const Interrupted*>(&error))
      status = 128 + interrupted->signal();
  }
  try {
    converter.revertGcodeFromBackup();
    const std::string fate = converter.whatBecameOfTheFile();
    if (!fate.empty()) console << fate << std::endl;
  } catch (const std::exception& error) {
    console << "Orvane could not restore " << path << " (" << error.what()
            << "); the original is still in " << converter.getBackupFile() << std::endl;
  }
  return status;
}
