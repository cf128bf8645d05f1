// The run sequence over one file.
#pragma once

#include <ostream>
#include <string>

#include "converter/conversion_options.h"
#include "converter/file_io.h"
#include "driver/interrupts.h"
#include "platform/disk_interface.h"

// Converts the file at `path` in place, printing progress and the result on
// `console`. Returns the exit status: 0 when the conversion completed, 1
// when it failed, 128 + the signal's number when a signal stopped it (the
// file is then restored from its backup, if this run had begun rewriting it).
// Every file is reached through `disk`; `checkpoint` is called between
// blocks (the tests give their own).
int runConversion(const std::string& path, std::ostream& console, DiskInterface& disk = systemDisk(),
                  const converter::ConversionOptions& options = {},
                  const converter::Checkpoint& checkpoint = stopIfInterrupted);
