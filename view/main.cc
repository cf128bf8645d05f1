// orvane-view: a page showing what the radius/angle printer will do with a
// G-code file, layer by layer.
#include <iostream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "view/arguments.h"
#include "view/run_view.h"

int main(int argc, char** argv) {
  prepareConsole();
  view::ParsedArguments parsed = view::parseViewArguments(decodeArguments(argc, argv));
  if (parsed.options.help) {
    std::cout << view::VIEW_USAGE;
    return 0;
  }
  if (parsed.options.version) {
    std::cout << view::viewVersionLine() << std::endl;
    return 0;
  }
  if (!parsed.error.empty()) {
    std::cerr << "orvane-view: " << parsed.error << "\n" << view::VIEW_USAGE;
    return view::USAGE_ERROR;
  }
  return view::runView(parsed.options, std::cout, std::cerr);
}
