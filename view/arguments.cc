/*
 * Turns the argument list into options or one error text, and derives the page's name from the
 * G-code file's. Arguments are taken left to right and the first bad one ends the reading. Rules
 * that span several arguments, such as the number of files, wait until the loop is over, so the
 * order of the options does not matter to them.
 */
#include "view/arguments.h"

#include <cctype>

#include "converter/converted_header.h"

namespace view {

const char* const VIEW_USAGE =
    "usage: orvane-view [-o PAGE] [--original FILE | --no-original] [--not-converted] FILE\n"
    "       orvane-view --help | --version\n"
    "Writes an HTML page showing, layer by layer, what a radius/angle printer does\n"
    "with FILE. The page is FILE with .gcode replaced by .html (or .html appended);\n"
    "-o - writes it to standard output. The original is drawn underneath and compared\n"
    "when its backup (FILE less its last five characters, plus \"bak\") exists, or\n"
    "when named with --original. A FILE that does not start with the converter's\n"
    "header is refused unless --not-converted asks to draw it anyway.\n";

ParsedArguments parseViewArguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  ViewOptions& o = parsed.options;
  bool optionsEnded = false;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value and moves `i` past it, so it is not read as an option
    // even when it starts with '-': "-o -" sets the output to "-". An empty value is refused
    // because an empty name stands for the default.
    auto valueOf = [&](const std::string& name, std::string& value) {
      if (i + 1 >= args.size()) {
        parsed.error = name + " needs a file name";
        return;
      }
      value = args[++i];
      if (value.empty()) parsed.error = name + " needs a file name";
    };
    // A lone "-" counts as a file name here, and the check after the loop refuses it with its own
    // message.
    if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
      files.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "-o" || a == "--output") {
      valueOf(a, o.output);
    } else if (a.rfind("--output=", 0) == 0) {
      o.output = a.substr(9);
      if (o.output.empty()) parsed.error = "--output needs a file name";
    } else if (a.size() > 2 && a.rfind("-o", 0) == 0) {
      // The bare option matched above, so there is text after it: "-o-" gives "-".
      o.output = a.substr(2);
    } else if (a == "--original") {
      valueOf(a, o.original);
    } else if (a.rfind("--original=", 0) == 0) {
      o.original = a.substr(11);
      if (o.original.empty()) parsed.error = "--original needs a file name";
    } else if (a == "--no-original") {
      o.noOriginal = true;
    } else if (a == "--not-converted") {
      o.notConverted = true;
    } else if (a == "--version") {
      o.version = true;
    } else {
      parsed.error = "unknown option " + a;
    }
    if (!parsed.error.empty()) return parsed;
  }
  // Help and version need no file, so they return before the file checks; an unknown option
  // anywhere in the list is still an error.
  if (o.help || o.version) return parsed;
  if (files.empty()) {
    parsed.error = "no G-code file given";
  } else if (files.size() > 1) {
    parsed.error = "one G-code file at a time (given: " + files[0] + ", " + files[1] + ")";
  } else {
    o.gcode = files[0];
  }
  if (parsed.error.empty() && o.noOriginal && !o.original.empty())
    parsed.error = "--original and --no-original together";
  if (parsed.error.empty() && o.gcode == "-") parsed.error = "the G-code must be a file, not standard input";
  return parsed;
}

std::string viewVersionLine() { return "orvane-view " + std::string(converter::VERSION_TEXT); }

std::string pageNameFor(const std::string& gcode) {
  static const std::string EXTENSION = ".gcode";
  // Strictly longer, so a bare ".gcode" becomes ".gcode.html" and not ".html".
  if (gcode.size() > EXTENSION.size()) {
    std::string tail = gcode.substr(gcode.size() - EXTENSION.size());
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == EXTENSION) return gcode.substr(0, gcode.size() - EXTENSION.size()) + ".html";
  }
  return gcode + ".html";
}

}  // namespace view
