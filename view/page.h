// The page: one self-contained HTML file (style, script and data inline,
// nothing fetched), written in three parts so that its layers stream out as
// they are built.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/preview.h"

namespace view {

// How every page begins: orvane-view writes over no other file.
constexpr std::string_view PAGE_START = "<!DOCTYPE html>\n<!-- orvane-view page -->\n";

struct PageNames {
  std::string file;          // the G-code file, as the page names it
  std::string original;      // the original compared with; empty for none
  std::string originalNote;  // why there is none
};

// The head, the controls, and the opening of the layer data.
void writePageStart(const PageNames& names, std::string& out);
// One layer, one line of the layer data.
void writePageLayer(const LayerRecord& layer, std::string& out);
// The summary, the script and the end of the page. `markedLayers` lists the
// layers (from 0) that hold marked places.
void writePageEnd(const PageNames& names, const PreviewSummary& summary,
                  const std::vector<std::size_t>& markedLayers, std::string& out);

// The page's own style and script (page.css, page.js).
extern const char* const PAGE_STYLE;
extern const char* const PAGE_SCRIPT;

}  // namespace view
