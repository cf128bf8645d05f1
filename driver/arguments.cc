#include "driver/arguments.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <cstdlib>

#include "converter/converted_header.h"
#include "platform/disk_interface.h"

namespace {

const char* const HELP_TEXT =
    "Usage: orvane [OPTION]... [--] FILE\n"
    "       orvane --help | --version\n"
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
    "                       slicer's path, in the file's unit (default 0.01, at\n"
    "                       least 0.000001)\n"
    "\n"
    "Exit status: 0 converted; 1 no FILE given, or the conversion failed (FILE\n"
    "then holds its original bytes); 2 a usage error (nothing touched).\n"
    "\n"
    "The manual: man orvane (doc/orvane.1 in the source tree).\n";

CommandLine request(Request what, std::string path = "", std::string problem = "") {
  return {what, std::move(path), std::move(problem), {}};
}

CommandLine usageError(std::string problem) {
  return request(Request::usageError, "", std::move(problem));
}

constexpr int MOST_DEFAULT_JOBS = 8;
constexpr int MOST_JOBS = 64;

// A whole number of jobs from 1 to MOST_JOBS, or false.
bool readJobs(const std::string& text, int& jobs) {
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int value = std::stoi(text);
  if (value < 1 || value > MOST_JOBS) return false;
  jobs = value;
  return true;
}

// Below this the written points' ten decimals blur the path more than the
// tolerance allows, and every move would be cut into millions of segments.
constexpr double FINEST_TOLERANCE = 1e-6;

// The whole text a finite number no finer than FINEST_TOLERANCE, or false.
bool readTolerance(const std::string& text, double& tolerance) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value) || !(value >= FINEST_TOLERANCE)) return false;
  tolerance = value;
  return true;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             bool (*exists)(const std::string& path)) {
  std::vector<std::string> paths;
  converter::ConversionOptions options;
  options.jobs = defaultJobs();
  bool toleranceGiven = false;
  bool onlyPaths = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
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
      if (!readJobs(arguments[++k], options.jobs))
        return usageError("--jobs needs a whole number from 1 to 64, not " + arguments[k]);
    } else if (argument == "--tolerance") {
      if (k + 1 == arguments.size()) return usageError("--tolerance needs a value");
      if (!readTolerance(arguments[++k], options.tolerance))
        return usageError("--tolerance needs a number of at least 0.000001, not " + arguments[k]);
      toleranceGiven = true;
    } else if (exists(argument)) {
      paths.push_back(argument);
    } else {
      return usageError("unknown option " + argument);
    }
  }
  if (toleranceGiven && !options.exact) return usageError("--tolerance applies to --exact only");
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
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, MOST_DEFAULT_JOBS));
}

std::size_t chunkBytesFromEnvironment() {
  const char* text = std::getenv("ORVANE_CHUNK_BYTES");
  if (text == nullptr) return 0;
  return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

bool pathExists(const std::string& path) { return systemDisk().existsAt(path); }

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
      out << "Error: No Input File Specified!" << std::endl;
      return 1;
    case Request::convert:
      break;  // main runs the conversion instead
  }
  return 1;
}
