#include "driver/arguments.h"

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
    "  -h, --help           print this text\n"
    "      --version        print the version\n"
    "      --               FILE follows, even when it begins with '-'\n"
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

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             bool (*exists)(const std::string& path)) {
  std::vector<std::string> paths;
  converter::ConversionOptions options;
  bool onlyPaths = false;
  for (const std::string& argument : arguments) {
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
    } else if (exists(argument)) {
      paths.push_back(argument);
    } else {
      return usageError("unknown option " + argument);
    }
  }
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
