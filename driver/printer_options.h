// The printer's facts as the command line and a printer file name them:
// --centre X,Y, --bed-radius R, --accel A, --max-turn-rate W and
// --max-turn-accel B on the command line; `centre = X,Y` and so on, one a
// line, in a file given with --printer FILE.
#pragma once

#include <string>
#include <vector>

#include "converter/conversion_options.h"

// Whether `name` (without its dashes) is one of the printer's facts.
bool isPrinterFact(const std::string& name);

// Sets the fact `name` from `text`; returns "" or what is wrong with the
// value ("needs a number above 0, not x").
std::string setPrinterFact(const std::string& name, const std::string& text,
                           converter::PrinterFacts& facts);

// Reads a printer file's text: `key = value` a line, `#` to the line's end a
// comment, blank lines left out. Facts named in `given` (set on the command
// line, which wins) are not set from it. Returns "" or the problem, naming
// the file's line ("printer.cfg line 3: unknown key speed").
std::string readPrinterFile(const std::string& text, const std::string& fileName,
                            const std::vector<std::string>& given, converter::PrinterFacts& facts);
