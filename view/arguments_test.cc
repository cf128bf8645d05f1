/*
 * Checks the command line reader and the page names with tables of cases: one for arguments that
 * are accepted, one for the exact error texts, one for file names. The reader returns plain
 * values, so no case needs a file on disk.
 */
#include "view/arguments.h"

#include <gtest/gtest.h>

namespace view {
namespace {

// Covers the spellings of each option, options before and after the file, and "--", after which a
// name may start with '-'.
TEST(ViewArguments, OptionsAndTheFile) {
  struct Case {
    std::vector<std::string> args;
    std::string gcode, output, original;
    bool noOriginal;
  } cases[] = {
      {{"part.gcode"}, "part.gcode", "", "", false},
      {{"-o", "out.html", "part.gcode"}, "part.gcode", "out.html", "", false},
      {{"part.gcode", "-o", "-"}, "part.gcode", "-", "", false},
      {{"-o-", "part.gcode"}, "part.gcode", "-", "", false},
      {{"--output=x.html", "--original", "orig.gcode", "part.gcode"}, "part.gcode", "x.html", "orig.gcode", false},
      {{"--original=o.gcode", "p"}, "p", "", "o.gcode", false},
      {{"--no-original", "part.gcode"}, "part.gcode", "", "", true},
      {{"--", "-strange.gcode"}, "-strange.gcode", "", "", false},
  };
  for (const Case& c : cases) {
    ParsedArguments p = parseViewArguments(c.args);
    // The first argument labels a failing case, so a case in this table needs at least one.
    EXPECT_EQ(p.error, "") << c.args[0];
    EXPECT_EQ(p.options.gcode, c.gcode) << c.args[0];
    EXPECT_EQ(p.options.output, c.output) << c.args[0];
    EXPECT_EQ(p.options.original, c.original) << c.args[0];
    EXPECT_EQ(p.options.noOriginal, c.noOriginal) << c.args[0];
  }
  EXPECT_TRUE(parseViewArguments({"--not-converted", "part.gcode"}).options.notConverted);
  EXPECT_FALSE(parseViewArguments({"part.gcode"}).options.notConverted);
  // Version is accepted with and without a file. The first list spells out its type so that the
  // loop can deduce one for both.
  for (std::vector<std::string> args : {std::vector<std::string>{"--version"}, {"part.gcode", "--version"}}) {
    ParsedArguments p = parseViewArguments(args);
    EXPECT_TRUE(p.options.version);
    EXPECT_EQ(p.error, "");
  }
  // Tied to the converter's VERSION_TEXT: a new version there has to be entered here too.
  EXPECT_EQ(viewVersionLine(), "orvane-view 1.141023a");
  EXPECT_TRUE(parseViewArguments({"--help"}).options.help);
  EXPECT_TRUE(parseViewArguments({"part.gcode", "-h"}).options.help);
}

// The texts are compared whole, so rewording a message means changing its case here.
TEST(ViewArguments, Errors) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, "no G-code file given"},
      {{"-o"}, "-o needs a file name"},
      {{"part.gcode", "--original"}, "--original needs a file name"},
      {{"--original=", "part.gcode"}, "--original needs a file name"},
      {{"-o", "", "part.gcode"}, "-o needs a file name"},
      {{"a.gcode", "b.gcode"}, "one G-code file at a time (given: a.gcode, b.gcode)"},
      {{"--frobnicate", "a.gcode"}, "unknown option --frobnicate"},
      {{"--no-original", "--original", "o", "a.gcode"}, "--original and --no-original together"},
      {{"-"}, "the G-code must be a file, not standard input"},
  };
  // No label from args[0] here, because the first case has no arguments.
  for (const Case& c : cases) EXPECT_EQ(parseViewArguments(c.args).error, c.error);
}

// Besides the usual names, this holds the edges of the length test: ".gcode" is exactly as long as
// the extension, while "abcde" and "a.gc" are shorter.
TEST(ViewArguments, PageNames) {
  struct Case {
    std::string gcode, page;
  } cases[] = {
      {"part.gcode", "part.html"},       {"dir/part.gcode", "dir/part.html"},
      {"PART.GCODE", "PART.html"},       {"model.nc", "model.nc.html"},
      {"out/a.gc", "out/a.gc.html"},     {"a.gcode.txt", "a.gcode.txt.html"},
      {".gcode", ".gcode.html"},         {"abcde", "abcde.html"},
      {"a.gc", "a.gc.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(pageNameFor(c.gcode), c.page) << c.gcode;
}

}  // namespace
}  // namespace view
