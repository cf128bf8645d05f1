// The sequence of orvane-view: open the files, build the page, report.
#pragma once

#include <cstdio>
#include <ostream>

#include "view/arguments.h"

namespace view {

// Runs the preview `options` asks for. Console lines go to `console` (to
// `errors` when the page goes to standard output), failures to `errors`;
// `standardOutput` receives a page asked for with "-o -". Returns the exit
// status: 0, or 1 when the page could not be made. The G-code file and its
// original are only ever read.
int runView(const ViewOptions& options, std::ostream& console, std::ostream& errors,
            std::FILE* standardOutput = stdout);

}  // namespace view
