// The printer's facts from the command line and from a printer file.
#include "driver/printer_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/arguments.h"

namespace {

// Given to parseCommandLine as its path check, so the parsing tests need no file on disk.
bool onlyPart(const std::string& path) { return path == "part.gcode"; }

// printer.cfg holds what the test last put there; anything else is missing.
std::string printerText;
// The message has the form of a real read failure, because the missing.cfg case expects it word
// for word after "--printer: ".
std::string readPrinter(const std::string& path) {
  if (path != "printer.cfg") throw std::runtime_error("cannot read " + path + ": No such file or directory");
  return printerText;
}

// Resets printerText on each call, so a file's text from one parse cannot leak into the next.
CommandLine parse(const std::vector<std::string>& arguments, const std::string& printer = "") {
  printerText = printer;
  return parseCommandLine(arguments, onlyPart, readPrinter);
}

}  // namespace

TEST(PrinterFacts, EachOptionSetsItsFactOrNamesWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string problem;  // "" when it converts
  } cases[] = {
      {{"--centre", "125,105", "part.gcode"}, ""},
      {{"--centre", "-1.5,2e1", "part.gcode"}, ""},
      {{"--centre", "125", "part.gcode"}, "--centre needs two numbers X,Y, not 125"},
      {{"--centre", "125,", "part.gcode"}, "--centre needs two numbers X,Y, not 125,"},
      {{"--centre", "125, 105", "part.gcode"}, "--centre needs two numbers X,Y, not 125, 105"},
      {{"--centre", "nan,0", "part.gcode"}, "--centre needs two numbers X,Y, not nan,0"},
      {{"--bed-radius", "150", "part.gcode"}, ""},
      {{"--bed-radius", "0", "part.gcode"}, "--bed-radius needs a number above 0, not 0"},
      {{"--bed-radius", "inf", "part.gcode"}, "--bed-radius needs a number above 0, not inf"},
      {{"part.gcode", "--bed-radius"}, "--bed-radius needs a value"},
      {{"--exact", "--accel", "3000", "part.gcode"}, ""},
      {{"--exact", "--accel", "-3000", "part.gcode"}, "--accel needs a number above 0, not -3000"},
      {{"--accel", "3000", "part.gcode"}, "--accel applies to --exact only"},
      {{"--exact", "--max-turn-rate", "500", "--max-turn-accel", "20000", "part.gcode"}, ""},
      {{"--max-turn-rate", "500", "part.gcode"}, "--max-turn-rate applies to --exact only"},
      {{"--max-turn-accel", "5", "part.gcode"}, "--max-turn-accel applies to --exact only"},
      {{"--printer", "missing.cfg", "part.gcode"},
       "--printer: cannot read missing.cfg: No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    const CommandLine line = parse(c.arguments);
    // An empty expected problem doubles as the expectation that the line converts; any other text
    // means a usage error.
    EXPECT_EQ(line.request, c.problem.empty() ? Request::convert : Request::usageError) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
  }
  // The table checks acceptance only, so one line setting all five facts now checks that each
  // value lands in its own field. 2e1 must arrive as 20, and the numbers chosen are exact in
  // binary, so plain equality will do.
  const converter::PrinterFacts facts =
      parse({"--exact", "--centre", "-1.5,2e1", "--bed-radius", "150", "--accel", "3000", "--max-turn-rate",
             "500", "--max-turn-accel", "20000", "part.gcode"})
          .options.printer;
  EXPECT_TRUE(facts.centreGiven);
  EXPECT_EQ(facts.centreX, -1.5);
  EXPECT_EQ(facts.centreY, 20);
  EXPECT_EQ(facts.bedRadius, 150);
  EXPECT_EQ(facts.accel, 3000);
  EXPECT_EQ(facts.maxTurnRate, 500);
  EXPECT_EQ(facts.maxTurnAccel, 20000);
  // With no option given, no fact may count as set.
  EXPECT_FALSE(parse({"part.gcode"}).options.printer.any());
}

TEST(PrinterFacts, APrinterFileGivesThemAndTheCommandLineWins) {
  // Each line tries a different layout: a whole-line comment, a comment after a value, a blank
  // line, and an indented key with no spaces around the equals sign that ends in a carriage
  // return, which trimmed() must remove before the number is read.
  const std::string file =
      "# the turntable\n"
      "centre = 125,105   # a corner-origin bed\n"
      "\n"
      "  bed-radius=140\r\n"
      "accel = 2500\n"
      "max-turn-rate = 720\n";
  // accel stands in both places, 2500 in the file and 3000 on the command line, so the 3000
  // expected below shows which one won.
  const CommandLine line = parse({"--exact", "--printer", "printer.cfg", "--accel", "3000", "part.gcode"}, file);
  ASSERT_EQ(line.request, Request::convert) << line.problem;
  const converter::PrinterFacts& facts = line.options.printer;
  EXPECT_EQ(facts.centreX, 125);
  EXPECT_EQ(facts.centreY, 105);
  EXPECT_EQ(facts.bedRadius, 140);
  EXPECT_EQ(facts.accel, 3000);
  EXPECT_EQ(facts.maxTurnRate, 720);
  // Neither source names this fact, and NaN is how an unset one reads.
  EXPECT_TRUE(std::isnan(facts.maxTurnAccel));
  // The default mode takes the file's centre and radius and leaves the rest.
  const converter::PrinterFacts plain = parse({"--printer", "printer.cfg", "part.gcode"}, file).options.printer;
  EXPECT_EQ(plain.bedRadius, 140);
  // On the command line --accel without --exact is an error, but the same fact in a file is merely
  // left unset, so one printer file serves both modes.
  EXPECT_TRUE(std::isnan(plain.accel) && std::isnan(plain.maxTurnRate));

  // The second case shows that comment lines count towards the line number; the last, that a
  // file's keys are written without the dashes of the command line.
  struct Case {
    std::string file, problem;
  } faults[] = {
      {"centre 125,105\n", "printer.cfg line 1: not a line key = value: centre 125,105"},
      {"# x\nspeed = 5\n", "printer.cfg line 2: unknown key speed"},
      {"accel = fast\n", "printer.cfg line 1: accel needs a number above 0, not fast"},
      {"--accel = 3\n", "printer.cfg line 1: unknown key --accel"},
  };
  for (const Case& c : faults)
    EXPECT_EQ(parse({"--exact", "--printer", "printer.cfg", "part.gcode"}, c.file).problem, c.problem) << c.file;
}
