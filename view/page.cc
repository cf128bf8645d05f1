/*
 * Builds the preview page as text appended to the caller's string. The start writes the head and
 * the controls and leaves a script element open; each layer then adds one line of JSON to it; the
 * end closes it, adds the summary as a second data element and finishes with the page's script. No
 * state is kept between the calls, so the caller has to make them in that order, with one start
 * and one end. Names go through htmlText where they stand in markup and through jsonString where
 * they stand in data.
 */
#include "view/page.h"

#include <cmath>

#include "view/page_data.h"

namespace view {
namespace {

// Replaces the characters that markup gives a meaning, so a file called "a<b" shows as that text
// in the title and opens no tag. Other bytes pass unchanged, those of UTF-8 letters included.
std::string htmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A raw string, so the quotes and brackets of the markup need no escapes; it ends at the closing
// bracket followed by its "html" delimiter. The layer controls start with the range 1 to 1, since
// the number of layers is only written by writePageEnd. The tolerance is left as an empty span and
// its number travels in the summary, but the 90 degrees for a turn are plain text here: a change
// of LARGEST_TURN has to be repeated in it.
constexpr const char* BODY = R"html(<header><h1 id="title">orvane-view</h1><div class="figures" id="figures"></div></header>
<main>
<div id="stage"><canvas id="bed" width="800" height="800"></canvas><div id="pointer" hidden></div></div>
<aside>
<h2>Layer</h2>
<div class="row"><input type="range" id="layer-slider" min="1" max="1" value="1" aria-label="layer"><input type="number" id="layer-number" min="1" value="1" aria-label="layer number"><span id="layer-count"></span></div>
<canvas id="layer-times" height="24" aria-label="each layer's time"></canvas>
<div id="layer-time" class="keys"></div>
<div id="layer-info"></div>
<h2>Moves</h2>
<div class="row"><input type="range" id="move-slider" min="0" max="0" value="0" aria-label="move"></div>
<div id="move-info" class="keys"></div>
<h2>Colours</h2>
<div class="row"><select id="colour" aria-label="colours"><option value="kind">extrusion and travel</option><option value="speed">head speed over the slicer&rsquo;s</option><option value="factor">speed factor (M220)</option><option value="flow">flow factor (M221)</option><option value="feature">feature type (the slicer&rsquo;s)</option></select><label><input type="checkbox" id="show-travel" checked> travel</label></div>
<div id="scale-box" hidden><div id="scale"></div><div id="scale-labels"><span id="scale-low"></span><span id="scale-high"></span></div><div id="scale-range" class="keys"></div></div>
<div id="feature-key" class="legend" hidden></div>
<div class="legend">
<span class="swatch" style="background:#1f5fbf"></span><span>extrusion</span>
<span class="swatch" style="background:repeating-linear-gradient(90deg,#e68200 0 4px,transparent 4px 7px)"></span><span>travel</span>
<span class="swatch" style="background:#bebebe;height:6px"></span><span>the original&rsquo;s extrusion</span>
<span class="swatch ring" style="border-color:#d600a0"></span><span>a marked place; a number in brackets counts the places drawn as one</span>
<span class="swatch" style="background:#3b3a36;height:1px"></span><span>the largest radius the head reaches</span>
<span class="swatch" style="background:repeating-linear-gradient(90deg,#8a8778 0 6px,transparent 6px 10px);height:2px"></span><span>override bands around the centre (+): speed below radius 25, flow below radius 5 (not in a file converted with --exact)</span>
<span class="swatch" style="background:#00a3a3"></span><span>extrusion whose feed was lowered for the turntable (--max-turn-rate)</span>
</div>
<h2>Marked places</h2>
<div class="row"><button id="previous-mark">&#9664; previous</button><button id="next-mark">next &#9654;</button></div>
<div class="row"><span class="keys">view:</span><button id="fit-view">fit to print</button><button id="bed-view">whole bed</button></div>
<p class="keys">Marked: extrusion further than <span id="tolerance"></span> from the original&rsquo;s extrusion, travel further than that from any of its path, one motion turning the angle by more than 90&deg;, a G92 renaming the radius or the angle.</p>
<ol id="marks"></ol>
<p class="keys"><kbd>&larr;</kbd> <kbd>&rarr;</kbd> layer, <kbd>PgUp</kbd> <kbd>PgDn</kbd> ten layers, <kbd>Home</kbd> <kbd>End</kbd>, <kbd>n</kbd> <kbd>p</kbd> next and previous marked place (every one, across the layers), <kbd>,</kbd> <kbd>.</kbd> previous and next move, <kbd>t</kbd> travel, <kbd>c</kbd> colours, wheel to zoom, drag to pan, <kbd>f</kbd> fit to print, <kbd>0</kbd> whole bed. The address keeps the view.</p>
</aside>
</main>
)html";

// Writes one member of a JSON object. The value must already be JSON, so text has to come through
// jsonString first, and the name is written without escaping. JSON allows no comma before the
// closing brace, so the final member of an object passes `last`.
void field(std::string& out, const char* name, const std::string& value, bool last = false) {
  out += '"';
  out += name;
  out += "\":";
  out += value;
  if (!last) out += ',';
}

std::string jsonList(const std::vector<std::uint64_t>& values) {
  std::string list = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The comma goes before each value but the first, so an empty list comes out as "[]".
    if (i) list += ',';
    list += std::to_string(values[i]);
  }
  list += ']';
  return list;
}

}  // namespace

void writePageStart(const PageNames& names, std::string& out) {
  out += PAGE_START;
  out += "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // The three escaped bytes are a dash in UTF-8, the encoding declared above. The space after them
  // also ends the last escape, which would otherwise take in any hex digits that followed.
  out += "<title>" + htmlText(names.file) + " \xe2\x80\x94 orvane-view</title>\n<style>\n";
  out += PAGE_STYLE;
  out += "</style>\n</head>\n<body>\n";
  out += BODY;
  // Plain text: the browser keeps it as it is, and the script parses a
  // layer only when it is shown.
  out += "<script type=\"text/plain\" id=\"layer-data\">\n";
}

// The record has to stay on one line: jsonString escapes line breaks and base64 holds none, so the
// newline at the end is the only one and marks where the next layer begins.
void writePageLayer(const LayerRecord& layer, std::string& out) {
  out += '{';
  field(out, "z", jsonNumber(layer.z));
  field(out, "first", std::to_string(layer.firstLine));
  field(out, "last", std::to_string(layer.lastLine));
  field(out, "motions", std::to_string(layer.motions));
  field(out, "seconds", jsonNumber(layer.seconds));
  field(out, "compared", layer.compared ? "true" : "false");
  out += "\"marks\":[";
  for (std::size_t i = 0; i < layer.marks.size(); ++i) {
    const Mark& m = layer.marks[i];
    out += i ? ",[" : "[";
    for (const std::string& part : {std::to_string(static_cast<int>(m.kind)), std::to_string(m.line),
                                     jsonNumber(m.at.x), jsonNumber(m.at.y)}) {
      // A comma can follow each of these four parts, because the description always comes after
      // them.
      out += part;
      out += ',';
    }
    out += jsonString(describeMark(m));
    out += ']';
  }
  out += "],";
  // Base64 needs no escaping.
  out += "\"d\":\"";
  out += base64(layer.drawing);
  out += "\",\"o\":\"";
  out += base64(layer.original);
  out += "\",\"m\":\"";
  out += base64(layer.moves);
  out += '"';
  out += "}\n";
}

// Must follow the last layer, since its first output closes the element that holds the layer
// lines.
void writePageEnd(const PageNames& names, const PreviewSummary& s,
                  const std::vector<std::size_t>& markedLayers, std::string& out) {
  out += "</script>\n<script type=\"application/json\" id=\"summary-data\">{";
  field(out, "file", jsonString(names.file));
  // An absent original is null rather than an empty string, and originalNote carries the reason.
  field(out, "original", names.original.empty() ? "null" : jsonString(names.original));
  field(out, "originalNote", jsonString(names.originalNote));
  field(out, "lines", std::to_string(s.lines));
  field(out, "motionLines", std::to_string(s.motionLines));
  field(out, "layers", std::to_string(s.layers));
  field(out, "filament", jsonNumber(s.filament));
  field(out, "filamentWithFlow", jsonNumber(s.filamentWithFlow));
  field(out, "originalFilament", jsonNumber(s.originalFilament));
  field(out, "originalFilamentWithFlow", jsonNumber(s.originalFilamentWithFlow));
  field(out, "originalLayers", std::to_string(s.originalLayers));
  field(out, "comparedLayers", std::to_string(s.comparedLayers));
  field(out, "markCount", std::to_string(s.markCount()));
  // Copied into 64-bit vectors so that one jsonList serves both lists.
  field(out, "marks", jsonList(std::vector<std::uint64_t>(s.marks.begin(), s.marks.end())));
  field(out, "markedLayers", jsonList(std::vector<std::uint64_t>(markedLayers.begin(), markedLayers.end())));
  field(out, "extent", jsonNumber(s.extent));
  field(out, "bedRadius", jsonNumber(s.bedRadius));
  // Only for a file converted with them: a plain page's facts stay as they were.
  if (s.exact) field(out, "exact", "true");
  if (s.maxTurnRate > 0) field(out, "maxTurnRate", jsonNumber(s.maxTurnRate));
  std::string seconds = "[";
  for (double v : s.layerSeconds) {
    if (seconds.size() > 1) seconds += ',';
    // Rounded to milliseconds to keep the list short: 12.34567 becomes 12346 and is written as
    // 12.346.
    seconds += jsonNumber(std::round(v * 1000) / 1000);
  }
  field(out, "layerSeconds", seconds + "]");
  field(out, "unit", s.inches ? "\"in\"" : "\"mm\"");
  std::string features = "[";
  for (const std::string& name : s.features) {
    // More than the opening bracket means a name is already there. Even an empty name adds its two
    // quotes, so the test holds for it too.
    if (features.size() > 1) features += ',';
    features += jsonString(name);
  }
  field(out, "features", features + "]");
  std::string box = "null";
  // The box stays null when the low side lies above the high side; a comparison with NaN also
  // fails and gives null.
  if (s.lowX <= s.highX) {
    box = "[";
    for (double v : {s.lowX, s.lowY, s.highX, s.highY}) {
      box += jsonNumber(v);
      box += ',';
    }
    // The loop leaves a comma at the end, which the bracket overwrites: "[0,0,10,20," becomes
    // "[0,0,10,20]".
    box.back() = ']';
  }
  field(out, "printBox", box);
  field(out, "tolerance", jsonNumber(PATH_TOLERANCE));
  field(out, "lowestSpeed", jsonNumber(s.lowestSpeed));
  field(out, "highestSpeed", jsonNumber(s.highestSpeed));
  field(out, "lowestFlow", jsonNumber(s.lowestFlow));
  field(out, "highestFlow", jsonNumber(s.highestFlow));
  field(out, "seconds", jsonNumber(s.seconds));
  field(out, "originalSeconds", jsonNumber(s.originalSeconds));
  field(out, "untimedMoves", std::to_string(s.untimedMoves));
  field(out, "originalUntimedMoves", std::to_string(s.originalUntimedMoves));
  // Appended piece by piece: g++ 12 warns (-Wrestrict) on "[" + a temporary.
  std::string spread = "null";
  // A NaN median is written as null here, because jsonNumber would turn it into a 0 that looks
  // like a measured ratio.
  if (!std::isnan(s.speedMedian)) {
    spread = "[";
    spread += jsonNumber(s.speedLow) + "," + jsonNumber(s.speedMedian) + "," + jsonNumber(s.speedHigh) + "]";
  }
  // The last member of the summary; one added after it would need the comma this call leaves out.
  field(out, "speedSpread", spread, true);
  out += "}</script>\n<script>\n";
  // The script stands after both data elements, as an inline script runs when the browser reaches
  // it and can only find elements that come before it.
  out += PAGE_SCRIPT;
  out += "</script>\n</body>\n</html>\n";
}

}  // namespace view
