// The header the converter writes at the top of every file, and how a file's
// first bytes are told to be such a file.
#pragma once

#include <string>
#include <string_view>

#include "converter/conversion_options.h"

namespace converter {

// What every converted file starts with: its first line up to the version.
inline constexpr std::string_view CONVERTED_HEADER = "; Orvane Converter";

// The version as the first header line carries it ("1.141023a"), given by
// the build.
extern const std::string_view VERSION_TEXT;

// Program name and version, on the first header line. Inline, so that it is
// made before any constant of a file that includes this one is.
inline const std::string VER_STRING =
    std::string(CONVERTED_HEADER.substr(2)) + " " + std::string(VERSION_TEXT);

// The header's line of the options a file was converted with, so that a
// second look (the preview, a person) knows: "; converted with --exact
// --centre 125,105 --accel 3000\n". Only with the printer's facts given: a
// file converted without them keeps the header it has always had. "" then.
std::string optionsLine(const ConversionOptions& options);

// What the options line begins with.
inline constexpr std::string_view OPTIONS_LINE = "; converted with";

enum class HeaderStart {
  Whole,     // the file starts with CONVERTED_HEADER
  CutShort,  // the whole file is a beginning of it: a run cut off while writing it
  Neither,   // anything else, an empty file included
};

// Tells what `start`, the first CONVERTED_HEADER.size() bytes of a file (or
// all of a shorter one), is. The converter refuses both a whole and a
// cut-short header: converting either would replace the backup of the
// original with converted text. The preview takes a whole header for a
// converted file and names a cut-short one as such.
HeaderStart headerStartOf(std::string_view start);

// How many of a file's first bytes headerFoundIn is given (all of a shorter
// file).
inline constexpr std::size_t HEAD_SIZE = 4096;

// The header as the pass would meet it in a file whose first bytes are
// `head`: after a byte-order mark, whole or cut short at the start, or
// whole on any of the comment and blank lines before the first command (an
// editor or a script may have put a line above it). A converted file is
// refused however its header is found, since converting it again would
// replace the backup of its original.
HeaderStart headerFoundIn(std::string_view head);

}  // namespace converter
