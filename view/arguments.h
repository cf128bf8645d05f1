// The command line of orvane-view, and the names of the files it reads and
// writes.
#pragma once

#include <string>
#include <vector>

namespace view {

struct ViewOptions {
  std::string gcode;     // the file to preview
  std::string output;    // the page; "-" for standard output; empty: pageNameFor(gcode)
  std::string original;  // the Cartesian original; empty: the backup, if there is one
  bool noOriginal = false;
  bool notConverted = false;  // draw a file that lacks the converter's header
  bool help = false;
  bool version = false;
};

struct ParsedArguments {
  ViewOptions options;
  std::string error;  // empty when the arguments make sense
};

// `args` without the program's name.
ParsedArguments parseViewArguments(const std::vector<std::string>& args);

// part.gcode (any letter case in the extension) -> part.html; any other
// name gets ".html" appended.
std::string pageNameFor(const std::string& gcode);

extern const char* const VIEW_USAGE;

// The exit status of a usage error, as orvane's.
constexpr int USAGE_ERROR = 2;

// "orvane-view 1.141023a": the converter's version.
std::string viewVersionLine();

}  // namespace view
