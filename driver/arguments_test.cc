// What people type at the tool and what slicers append to a script line.
#include "driver/arguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_orvane.h"

namespace {

// The folder of the table below holds part.gcode, -part.gcode and --help.
bool inTableFolder(const std::string& path) {
  // Answers in place of the disk, so the tables need no files. --help is listed to show that the
  // option wins over a file of that name, and missing.gcode is not, to show that a word without a
  // dash is never looked up.
  return path == "part.gcode" || path == "-part.gcode" || path == "--help";
}

}  // namespace

// Each row goes through parseCommandLine alone, with no process started. The rows pin the order of
// decisions too: --help before --bogus gives help, the reverse an error.
TEST(Arguments, EachCommandLineIsReadAsItsUserMeansIt) {
  // Fields a row leaves out are empty or false, and they are still compared. A row for help
  // therefore also checks that no path and no problem come back.
  struct Case {
    std::vector<std::string> arguments;
    Request request;
    std::string path;     // for Request::convert
    std::string problem;  // for Request::usageError
    // Stays false in the row with --keep-comments and no file, because options are handed over
    // only with a conversion.
    bool keepComments = false;
  } cases[] = {
      {{}, Request::noFile},
      {{"--"}, Request::noFile},
      {{"part.gcode"}, Request::convert, "part.gcode"},
      {{" part.gcode"}, Request::convert, " part.gcode"},      // as typed
      {{"missing.gcode"}, Request::convert, "missing.gcode"},  // the run says it cannot read it
      {{"--help"}, Request::help},
      {{"-h"}, Request::help},
      {{"part.gcode", "--help"}, Request::help},
      {{"--version"}, Request::version},
      {{"--version", "part.gcode"}, Request::version},
      {{"--help", "--bogus"}, Request::help},
      {{"-part.gcode"}, Request::convert, "-part.gcode"},  // an existing file
      {{"--", "--help"}, Request::convert, "--help"},
      {{"--", "-x.gcode"}, Request::convert, "-x.gcode"},
      {{"--", "--"}, Request::convert, "--"},
      {{"--keep-comments", "part.gcode"}, Request::convert, "part.gcode", "", true},
      // A slicer's path comes last, after the script line's words.
      {{"part.gcode", "--keep-comments"}, Request::convert, "part.gcode", "", true},
      {{"--", "--keep-comments"}, Request::convert, "--keep-comments"},
      {{"--keep-comments"}, Request::noFile},
      {{"--keep-comment", "part.gcode"}, Request::usageError, "", "unknown option --keep-comment"},
      {{"--bogus", "--help"}, Request::usageError, "", "unknown option --bogus"},
      // A script line `orvane --verbose`: the slicer's path comes after it.
      {{"--verbose", "part.gcode"}, Request::usageError, "", "unknown option --verbose"},
      {{"part.gcode", "-v"}, Request::usageError, "", "unknown option -v"},
      {{"-V"}, Request::usageError, "", "unknown option -V"},
      {{"-"}, Request::usageError, "", "unknown option -"},
      {{"--help=all"}, Request::usageError, "", "unknown option --help=all"},
      {{"-x.gcode"}, Request::usageError, "", "unknown option -x.gcode"},
      // A script line `orvane part.gcode`, or `orvane 1>&2` run without a shell.
      {{"extra", "part.gcode"}, Request::usageError, "",
       "one file per run, but 2 were given: extra part.gcode"},
      {{"a.gcode", "--", "b.gcode", "-c"}, Request::usageError, "",
       "one file per run, but 3 were given: a.gcode b.gcode -c"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Exact mode must be off unless asked for, since the default output is promised to stay as it
    // was, byte for byte.
    if (c.request == Request::convert) {
      EXPECT_FALSE(parseCommandLine(c.arguments, inTableFolder).options.exact);
    }
    // The brackets show where each word begins and ends, so a leading blank or an empty word can
    // be seen in a failure message.
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    const CommandLine line = parseCommandLine(c.arguments, inTableFolder);
    EXPECT_EQ(line.request, c.request) << shown;
    EXPECT_EQ(line.path, c.path) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
    EXPECT_EQ(line.options.keepComments, c.keepComments) << shown;
  }
}

// Covers the bounds from both sides (0.000001 passes, 0.0000009 does not) and the spellings strtod
// would take but the tool refuses, such as inf, 1e-3, 0x10 and a leading blank or plus sign.
// --tolerance before --exact must work as well as after it.
TEST(Arguments, ExactModeAndItsTolerance) {
  struct Case {
    std::vector<std::string> arguments;
    Request request;
    // Refused rows carry 0 here, which is never compared.
    double tolerance;     // for Request::convert
    std::string problem;  // for Request::usageError
  } cases[] = {
      {{"--exact", "part.gcode"}, Request::convert, 0.01},
      {{"part.gcode", "--exact"}, Request::convert, 0.01},
      {{"--exact", "--tolerance", "0.05", "part.gcode"}, Request::convert, 0.05},
      {{"--tolerance", "0.001", "--exact", "part.gcode"}, Request::convert, 0.001},
      {{"--exact", "--tolerance", "1", "part.gcode"}, Request::convert, 1},
      {{"--exact", "--tolerance", ".5", "part.gcode"}, Request::convert, 0.5},
      {{"--exact", "--", "--exact"}, Request::convert, 0.01},  // a file named --exact
      {{"--exact", "--tolerance", "0", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not 0"},
      {{"--exact", "--tolerance", "0.000001", "part.gcode"}, Request::convert, 1e-6},
      {{"--exact", "--tolerance", "0.0000009", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not 0.0000009"},
      {{"--exact", "--tolerance", "-0.1", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not -0.1"},
      {{"--exact", "--tolerance", "inf", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not inf"},
      {{"--exact", "--tolerance", "nan", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not nan"},
      {{"--exact", "--tolerance", "0.01mm", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not 0.01mm"},
      {{"--exact", "--tolerance", "1e-3", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not 1e-3"},
      {{"--exact", "--tolerance", "1e308", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not 1e308"},
      {{"--exact", "--tolerance", "0x10", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not 0x10"},
      {{"--exact", "--tolerance", " 0.1", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not  0.1"},
      {{"--exact", "--tolerance", "0.1 ", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not 0.1 "},
      {{"--exact", "--tolerance", "+0.1", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not +0.1"},
      {{"--exact", "--tolerance", "1.5", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not 1.5"},
      {{"--exact", "--tolerance", "0.1.2", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not 0.1.2"},
      {{"--exact", "--tolerance", ".", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not ."},
      {{"--exact", "--tolerance", "1,5", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not 1,5"},
      {{"--exact", "--tolerance", "", "part.gcode"}, Request::usageError, 0,
       "--tolerance needs a plain decimal from 0.000001 to 1, not "},
      {{"--exact", "part.gcode", "--tolerance"}, Request::usageError, 0, "--tolerance needs a value"},
      {{"--tolerance", "0.1", "part.gcode"}, Request::usageError, 0, "--tolerance applies to --exact only"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    const CommandLine line = parseCommandLine(c.arguments, inTableFolder);
    EXPECT_EQ(line.request, c.request) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
    // A usage error comes back with default options, so the two checks below would say nothing
    // about it.
    if (c.request != Request::convert) continue;
    EXPECT_TRUE(line.options.exact) << shown;
    // Compared without any margin: the typed decimal and the literal in the row have to give the
    // very same double.
    EXPECT_EQ(line.options.tolerance, c.tolerance) << shown;
  }
}

// Tries both limits and their nearest neighbours outside, 0 and 65, then a sign, a fraction, an
// empty word and a missing value.
TEST(Arguments, JobsAreAWholeNumberFrom1To64AndTheCoresBefore) {
  struct Case {
    std::vector<std::string> arguments;
    // 0 is free to mean the default because --jobs 0 is itself refused.
    int jobs;             // for Request::convert; 0: the default
    std::string problem;  // for a usage error
  } cases[] = {
      {{"part.gcode"}, 0},
      {{"--jobs", "1", "part.gcode"}, 1},
      {{"part.gcode", "--jobs", "64"}, 64},
      {{"--exact", "--jobs", "3", "part.gcode"}, 3},
      {{"--jobs", "0", "part.gcode"}, 0, "--jobs needs a whole number from 1 to 64, not 0"},
      {{"--jobs", "65", "part.gcode"}, 0, "--jobs needs a whole number from 1 to 64, not 65"},
      {{"--jobs", "-2", "part.gcode"}, 0, "--jobs needs a whole number from 1 to 64, not -2"},
      {{"--jobs", "2.5", "part.gcode"}, 0, "--jobs needs a whole number from 1 to 64, not 2.5"},
      {{"--jobs", "", "part.gcode"}, 0, "--jobs needs a whole number from 1 to 64, not "},
      {{"part.gcode", "--jobs"}, 0, "--jobs needs a value"},
  };
  // The result depends on the machine, so only its range can be checked. The 8 is typed out
  // because MOST_DEFAULT_JOBS is visible only inside arguments.cc.
  EXPECT_GE(defaultJobs(), 1);
  EXPECT_LE(defaultJobs(), 8);
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    const CommandLine line = parseCommandLine(c.arguments, inTableFolder);
    // The request follows from the row's problem text, which is why the table has no column for
    // it.
    EXPECT_EQ(line.request, c.problem.empty() ? Request::convert : Request::usageError) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
    if (c.problem.empty()) {
      // Asks defaultJobs again instead of expecting a fixed number, so the row holds on a machine
      // with any number of cores.
      EXPECT_EQ(line.options.jobs, c.jobs == 0 ? defaultJobs() : c.jobs) << shown;
    }
  }
}

// A check that followed the link would find no target and say that nothing is there;
// parseCommandLine, given such a check, would call the name an unknown option.
TEST(Arguments, ADanglingLinkIsSomethingThere) {
  ScratchDir dir;
  // The target is never created, so the link dangles from the start.
  std::filesystem::create_symlink("nowhere", dir / "-link.gcode");
  EXPECT_TRUE(pathExists(dir / "-link.gcode"));
  // The counterpart: a check that said yes to everything would pass the line above but fail here.
  EXPECT_FALSE(pathExists(dir / "-other.gcode"));
}

// Runs the program itself, unlike the tables above, to see the exit status, both output streams
// and the folder afterwards.
TEST(Arguments, HelpAndVersionAnswerAndTouchNothing) {
  ScratchDir dir;
  RunResult help = runOrvane({"--help"}, dir.path());
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.console.starts_with("Usage: orvane [OPTION]... [--] FILE\n")) << help.console;
  // Looks for a few phrases a user depends on, not the whole text, so the help can be reworded
  // without breaking the test.
  for (const char* part : {"last five characters", "bak", "Exit status", "man orvane", "--exact", "--tolerance T"})
    EXPECT_NE(help.console.find(part), std::string::npos) << part;
  EXPECT_EQ(help.errors, "");
  EXPECT_EQ(runOrvane({"-h"}, dir.path()).console, help.console);

  RunResult version = runOrvane({"--version"}, dir.path());
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.errors, "");
  // Has to stand before part.gcode is written below. An empty folder shows that none of the three
  // runs left a file.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // The version is the one the header line of a converted file carries.
  writeFile(dir / "part.gcode", "G28\n");
  // ASSERT ends the test here on failure, since the lines below read the header that only a
  // finished conversion writes.
  ASSERT_EQ(runOrvane({"part.gcode"}, dir.path()).exitStatus, 0);
  const std::string converted = readFile(dir / "part.gcode");
  const std::string header = converted.substr(0, converted.find('\n'));
  // Takes the header's last word, whatever follows its last blank, as the version. A header ending
  // in " 1.2" would call for "orvane 1.2" and a line end. A version with a blank in it would break
  // this comparison.
  EXPECT_EQ(version.console, "orvane " + header.substr(header.rfind(' ') + 1) + "\n");
}

// One case for each kind of mistake: an unknown option, and two paths. other.gcode is never
// created, as two paths are refused without looking at either.
TEST(Arguments, UsageErrorsTouchNothing) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--verbose", "part.gcode"}, {"part.gcode", "other.gcode"}}) {
    ScratchDir dir;
    writeFile(dir / "part.gcode", "G1 X10 Y0 E1\n");
    RunResult run = runOrvane(arguments, dir.path());
    EXPECT_EQ(run.exitStatus, 2) << arguments[0];
    // The whole answer belongs on the error stream, where a slicer shows it.
    EXPECT_EQ(run.console, "");
    EXPECT_TRUE(run.errors.starts_with("orvane: ")) << run.errors;
    // Pins the last line including its line end, so nothing may be printed after the usage
    // reminder.
    EXPECT_TRUE(run.errors.ends_with("\nUsage: orvane [OPTION]... [--] FILE (orvane --help tells more)\n"));
    EXPECT_EQ(readFile(dir / "part.gcode"), "G1 X10 Y0 E1\n");
    // Counts the folder's entries; the empty braces are the end iterator. One entry means that not
    // even a backup was made, so the command line was refused before the file was handled.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

// The first form works only because the file exists when the command line is read; the second
// needs no such look at the disk. Both must end the same way.
TEST(Arguments, FilesWhoseNamesBeginWithADashAreConverted) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-part.gcode"}, {"--", "-part.gcode"}}) {
    ScratchDir dir;
    writeFile(dir / "-part.gcode", "G28\n");
    RunResult run = runOrvane(arguments, dir.path());
    // The number of words, 1 or 2, tells which of the two forms failed.
    EXPECT_EQ(run.exitStatus, 0) << arguments.size();
    // The backup's name comes from cutting the last five characters: "-part.gcode" loses "gcode"
    // and gains "bak", which gives "-part.bak".
    EXPECT_EQ(run.console, PROCESSING + "-part.gcode\n-part.bak\n" + COMPLETED);
    EXPECT_EQ(readFile(dir / "-part.bak"), "G28\n");
  }
}

// Follows the option from the command line into the written file, which the tables above cannot
// show.
TEST(Arguments, KeepCommentsReachesTheConversion) {
  for (bool keep : {false, true}) {
    ScratchDir dir;
    writeFile(dir / "part.gcode", ";LAYER_CHANGE\nG28\n");
    std::vector<std::string> arguments = {"part.gcode"};
    // Placed behind the file to show that options are still read after a path.
    if (keep) arguments.push_back("--keep-comments");
    RunResult run = runOrvane(arguments, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.console;
    // The expected endings start inside the header, at its last line "; ", so they pin what comes
    // directly after it: the comment line when kept, G28 at once when not. A comment left in by
    // mistake would stand between the two and fail the match.
    EXPECT_TRUE(withoutDate(readFile(dir / "part.gcode")).ends_with(keep ? "\n; \n;LAYER_CHANGE\nG28\n" : "\n; \nG28\n"))
        << keep;
    // The backup holds the input as it was, comment included, whichever way the option is set.
    EXPECT_EQ(readFile(dir / "part.bak"), ";LAYER_CHANGE\nG28\n");
  }
}
