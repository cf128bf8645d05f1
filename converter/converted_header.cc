#include "converter/converted_header.h"

namespace converter {

// Constant: it is set before any code runs, VER_STRING's making included.
constinit const std::string_view VERSION_TEXT = ORVANE_VERSION_TEXT;

HeaderStart headerStartOf(std::string_view start) {
  if (start.starts_with(CONVERTED_HEADER)) return HeaderStart::Whole;
  if (!start.empty() && CONVERTED_HEADER.starts_with(start)) return HeaderStart::CutShort;
  return HeaderStart::Neither;
}

}  // namespace converter
