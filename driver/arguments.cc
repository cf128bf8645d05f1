/*
 * Turns the words after the program name into one CommandLine, and answers those that convert
 * nothing. parseCommandLine walks the words once from left to right and stops at the first help,
 * version or faulty word. Checks that depend on the whole line wait until the walk is over:
 * options that need --exact, the printer file and the number of paths. Options travel only with a
 * convert request. The helpers before it judge single values and change their target only on
 * success, and answerWithoutConverting turns the other requests into text and an exit status.
 */
#include "driver/arguments.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <stdexcept>

#include "converter/converted_header.h"
#include "driver/printer_options.h"
#include "platform/disk_interface.h"

namespace {

// The limits here are typed by hand. A change to MOST_DEFAULT_JOBS, the tolerance bounds or the
// default tolerance has to be made here too, and arguments_test.cc looks for several of these
// phrases.
const char* const HELP_TEXT =
    "Usage: orvane [OPTION]... [--] FILE\n"
    "       orvane --help | --version\n"
    "\n"
    "Convert with --exact for printing: the head keeps the slicer's path and speed\n"
    "at every radius. Without it, FILE is converted as earlier versions did, byte\n"
    "for byte, for setups tuned to that.\n"
    "\n"
    "Rewrites FILE, a G-code file sliced for a Cartesian printer, in place for a\n"
    "printer whose X axis is a radius and whose Y axis is an angle in degrees.\n"
    "\n"
    "FILE is used exactly as typed, one file per run. It is first copied to a\n"
    "backup named FILE with its last five characters replaced by \"bak\"\n"
    "(part.gcode gives part.bak); should the conversion fail, FILE is copied\n"
    "back from it. The backup is kept.\n"
    "\n"
    "      --keep-comments  write comment lines through instead of dropping them\n"
    "                       (layer changes, time estimates, thumbnails)\n"
    "      --jobs N         convert on N cores (default: the machine's, at most 8);\n"
    "                       the output is the same for every N (--exact: one)\n"
    "  -h, --help           print this text\n"
    "      --version        print the version\n"
    "      --               FILE follows, even when it begins with '-'\n"
    "\n"
    "Exact mode:\n"
    "      --exact          place segments by the path and write a feed per segment,\n"
    "                       so that the head runs at the slicer's speed and stays\n"
    "                       within T of its path at every radius; no speed or flow\n"
    "                       overrides near the centre\n"
    "      --tolerance T    with --exact: how far the head may stray from the\n"
    "                       slicer's path, in the file's unit: a plain decimal\n"
    "                       from 0.000001 to 1 (default 0.01)\n"
    "\n"
    "The printer (or a --printer FILE of key = value lines: centre = 125,105):\n"
    "      --printer FILE   the facts below from FILE; those given here win\n"
    "      --centre X,Y     the slicer's point at the turntable's centre (default\n"
    "                       0,0): every move, arc and G92 is converted about it\n"
    "      --bed-radius R   refuse a move or arc whose path leaves radius R\n"
    "      --accel A        with --exact: the acceleration the slicer planned with\n"
    "                       (units/s²) where the file's M204 or M201 does not say\n"
    "      --max-turn-rate W, --max-turn-accel B\n"
    "                       with --exact: the angle axis's limits as the firmware\n"
    "                       is set (degrees/s, degrees/s²): the feed is lowered so\n"
    "                       that no segment asks for more\n"
    "\n"
    "Exit status: 0 converted; 1 no FILE given, or the conversion failed (its\n"
    "last line says what became of FILE and names the backup); 2 a usage error\n"
    "(nothing touched).\n"
    "\n"
    "The manual: man orvane (doc/orvane.1 in the source tree).\n";

// The options stay at their defaults, so an error or help answer carries nothing read so far.
// parseCommandLine fills them in afterwards for a conversion.
CommandLine request(Request what, std::string path = "", std::string problem = "") {
  return {what, std::move(path), std::move(problem), {}};
}

CommandLine usageError(std::string problem) {
  return request(Request::usageError, "", std::move(problem));
}

// Caps only the default: --jobs may ask for more, up to MOST_JOBS.
constexpr int MOST_DEFAULT_JOBS = 8;
// The message for a bad --jobs spells this number out, and readJobs takes at most two digits, so a
// limit of 100 or more needs changes there as well.
constexpr int MOST_JOBS = 64;

// A whole number of jobs from 1 to MOST_JOBS, or false.
bool readJobs(const std::string& text, int& jobs) {
  // With only one or two digits let through, std::stoi can neither throw nor overflow. "08" passes
  // as 8, while "008" is refused for its length.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int value = std::stoi(text);
  // Two digits still allow 0 and 65 to 99, which end here with `jobs` unchanged.
  if (value < 1 || value > MOST_JOBS) return false;
  jobs = value;
  return true;
}

// Below this the written points' ten decimals blur the path more than the
// tolerance allows, and every move would be cut into millions of segments.
constexpr double FINEST_TOLERANCE = 1e-6;

// Past this the head may stray further than a nozzle is wide, and the
// centre zone, a share of it, covers much of a small print.
constexpr double COARSEST_TOLERANCE = 1;

// Whether `text` is a plain decimal: digits with at most one point among
// them, no sign, exponent, hexadecimal or blank.
bool isPlainDecimal(const std::string& text) {
  // Only the first point is taken out, so a second one stays among the digits and fails the test
  // below: "0.1.2" becomes "01.2" and is refused. ".5" becomes "5" and passes, and "." leaves
  // nothing and is refused.
  const std::size_t point = text.find('.');
  const std::string digits = point == std::string::npos ? text : text.substr(0, point) + text.substr(point + 1);
  return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
}

// The whole text a plain decimal from FINEST_TOLERANCE to
// COARSEST_TOLERANCE, or false.
bool readTolerance(const std::string& text, double& tolerance) {
  // Has to come before strtod, which would also accept "0x10", "inf", "1e-3" and leading blanks,
  // and would read "0.01mm" as 0.01 without complaint.
  if (!isPlainDecimal(text)) return false;
  const double value = std::strtod(text.c_str(), nullptr);
  // Both ends are allowed. Digits too many for a double come back from strtod as infinity, which
  // the upper bound refuses.
  if (!(value >= FINEST_TOLERANCE && value <= COARSEST_TOLERANCE)) return false;
  tolerance = value;
  return true;
}

}  // namespace

// Since the first word that decides ends the walk, `--help --bogus` gives the help and `--bogus
// --help` a usage error. `exists` is asked only about words with a dash that match no option.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             bool (*exists)(const std::string& path),
                             std::string (*readFile)(const std::string& path)) {
  std::vector<std::string> paths;
  converter::ConversionOptions options;
  // Set before the walk so that --jobs can replace it.
  options.jobs = defaultJobs();
  // Kept apart because options.tolerance has a default and cannot tell whether the user gave one.
  bool toleranceGiven = false;
  std::vector<std::string> factsGiven;  // without their dashes
  std::string printerFile;
  bool printerGiven = false;
  bool onlyPaths = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    // After `--` each word is a path, a second `--` included. A word without a dash is a path
    // whether or not it exists; the run itself finds out.
    if (onlyPaths || !argument.starts_with('-')) {
      paths.push_back(argument);
    } else if (argument == "--") {
      onlyPaths = true;
    } else if (argument == "--help" || argument == "-h") {
      return request(Request::help);
    } else if (argument == "--version") {
      return request(Request::version);
    } else if (argument == "--keep-comments") {
      options.keepComments = true;
    } else if (argument == "--exact") {
      options.exact = true;
    } else if (argument == "--jobs") {
      if (k + 1 == arguments.size()) return usageError("--jobs needs a value");
      // Moving to the next word first makes it a value whatever it looks like: `--jobs -2` is
      // refused as a number, not as an unknown option. The message then reads the same word
      // through k.
      if (!readJobs(arguments[++k], options.jobs))
        return usageError("--jobs needs a whole number from 1 to 64, not " + arguments[k]);
    } else if (argument == "--tolerance") {
      if (k + 1 == arguments.size()) return usageError("--tolerance needs a value");
      if (!readTolerance(arguments[++k], options.tolerance))
        return usageError("--tolerance needs a plain decimal from 0.000001 to 1, not " + arguments[k]);
      toleranceGiven = true;
    } else if (argument.starts_with("--") && (isPrinterFact(argument.substr(2)) || argument == "--printer")) {
      if (k + 1 == arguments.size()) return usageError(argument + " needs a value");
      const std::string& value = arguments[++k];
      if (argument == "--printer") {
        // Only the name is kept for now, as the file must be read when all facts on the command
        // line are known. A later --printer replaces an earlier one.
        printerFile = value, printerGiven = true;
        continue;
      }
      // An empty answer means the fact was taken; otherwise it is the rest of a sentence that
      // begins with the option's name.
      const std::string problem = setPrinterFact(argument.substr(2), value, options.printer);
      if (!problem.empty()) return usageError(argument + " " + problem);
      factsGiven.push_back(argument.substr(2));
    } else if (exists(argument)) {
      // Reached after all the options, so a file named like one, such as --help, can be given only
      // after `--`.
      paths.push_back(argument);
    } else {
      return usageError("unknown option " + argument);
    }
  }
  // Checked after the walk because --exact may stand behind the options that need it.
  if (toleranceGiven && !options.exact) return usageError("--tolerance applies to --exact only");
  for (const char* exactOnly : {"accel", "max-turn-rate", "max-turn-accel"})
    if (!options.exact && std::find(factsGiven.begin(), factsGiven.end(), exactOnly) != factsGiven.end())
      return usageError("--" + std::string(exactOnly) + " applies to --exact only");
  if (printerGiven) {
    std::string text;
    try {
      // Without a `readFile` of the caller's, the real disk is read. Whatever standard exception
      // comes out becomes a usage error, before any conversion starts.
      text = (readFile != nullptr ? readFile : readWholeFile)(printerFile);
    } catch (const std::exception& error) {
      return usageError(std::string("--printer: ") + error.what());
    }
    // factsGiven goes along so that values typed on the command line win over those in the file.
    const std::string problem = readPrinterFile(text, printerFile, factsGiven, options.printer);
    if (!problem.empty()) return usageError(problem);
    // A printer file serves both modes: what only exact mode uses is left
    // out of the default one.
    if (!options.exact) {
      // NAN marks a fact as not given. Without --exact these three cannot have come from the
      // command line, which was refused above, so only the file's values are dropped.
      options.printer.accel = options.printer.maxTurnRate = options.printer.maxTurnAccel = NAN;
    }
  }
  // Comes after the option checks: `--tolerance 0.1` alone is reported as a usage error, not as a
  // missing file.
  if (paths.empty()) return request(Request::noFile);
  if (paths.size() > 1) {
    std::string list;
    for (const std::string& path : paths) list += " " + path;
    return usageError("one file per run, but " + std::to_string(paths.size()) +
                      " were given:" + list);
  }
  CommandLine line = request(Request::convert, paths.front());
  line.options = options;
  return line;
}

int defaultJobs() {
  // The library may answer 0 when it cannot tell the number of cores, which must not become 0
  // jobs. Sixteen cores give 8 and four give 4.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, MOST_DEFAULT_JOBS));
}

std::size_t chunkBytesFromEnvironment() {
  const char* text = std::getenv("ORVANE_CHUNK_BYTES");
  if (text == nullptr) return 0;
  // Text that does not begin with a number also gives 0, the same as an unset variable.
  return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

bool pathExists(const std::string& path) { return systemDisk().existsAt(path); }

std::string readWholeFile(const std::string& path) {
  DiskInterface& disk = systemDisk();
  FileInfo info;
  File file = disk.openForReading(path, info);
  std::string text;
  char buffer[4096];
  // A printer file is a few lines: one far longer is not one.
  constexpr std::size_t LONGEST = 1 << 20;
  // The size is checked after each block, so an endless source is given up soon after 1 MiB
  // instead of filling memory. Exactly 1 MiB still passes.
  for (std::size_t got; (got = disk.read(file, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, got);
    if (text.size() > LONGEST) throw std::runtime_error("cannot read " + path + ": longer than 1 MiB");
  }
  return text;
}

std::string versionText() { return std::string(converter::VERSION_TEXT); }

int answerWithoutConverting(const CommandLine& line, std::ostream& out, std::ostream& errors) {
  switch (line.request) {
    case Request::help:
      out << HELP_TEXT << std::flush;
      return 0;
    case Request::version:
      out << "orvane " << versionText() << std::endl;
      return 0;
    case Request::usageError:
      errors << "orvane: " << line.problem << "\n"
             << "Usage: orvane [OPTION]... [--] FILE (orvane --help tells more)" << std::endl;
      return 2;
    case Request::noFile:
      // Goes to `out`, unlike a usage error, and has its own status 1, so scripts can tell the two
      // apart.
      out << "Error: No Input File Specified!" << std::endl;
      return 1;
    case Request::convert:
      break;  // main runs the conversion instead
  }
  return 1;
}
