// The run of orvane-view on real files in a scratch folder.
#include "view/run_view.h"

#include "view/page.h"

#include <gtest/gtest.h>

#include "converter/converted_header.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sstream>
#include <string>

namespace view {

using converter::VER_STRING;

namespace {

// Owns one fresh folder for a test. The folder and all in it go when the object leaves scope, also
// after a failed check, so tests can reuse plain names such as part.gcode.
class Scratch {
 public:
  // Named at random: test processes run side by side, and Wine hands out
  // the same process ids again at once.
  Scratch() {
    unsigned n = std::random_device{}();
    // create_directory answers false for a folder that is already there, so only one made by this
    // very call is accepted; otherwise two processes could share it and one destructor would empty
    // the other's. A name that is taken moves on to the next number.
    for (int tries = 0; tries < 1000; ++tries, ++n) {
      path_ = ::testing::TempDir() + "orvane-view-" + std::to_string(n);
      std::error_code taken;
      if (std::filesystem::create_directory(path_, taken)) return;
    }
    throw std::runtime_error("no scratch folder could be made in " + ::testing::TempDir());
  }
  // The overload with an error code does not report a failed removal by an exception, which would
  // end the process if it left a destructor.
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Joins with a plain "/" and returns a string, because the tests compare whole messages that
  // quote these paths. An empty name gives the folder itself with a slash at its end.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Binary on both sides, so that line ends are compared as they are on disk. A file that cannot be
// opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary: it is closed at the end of the statement, so the bytes are written
// before the run that follows reads them. What the file held before is replaced.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool exists(const std::string& path) { return std::filesystem::exists(path); }

struct ViewRun {
  int status;
  std::string console, errors;
};

// Goes through the real argument parser, then keeps the two streams apart so a test can tell which
// one a line went to. Arguments that do not parse are reported as a failure here, but the run
// still goes on.
ViewRun view(std::vector<std::string> args, std::FILE* standardOutput = stdout) {
  ParsedArguments parsed = parseViewArguments(args);
  EXPECT_EQ(parsed.error, "");
  std::ostringstream console, errors;
  int status = runView(parsed.options, console, errors, standardOutput);
  return {status, console.str(), errors.str()};
}

const std::string CONVERTED =
    "; " + VER_STRING + "\nG1 Z0.2\nG1 X10 Y0\nG1 X10 Y90 E1\nG1 X10 Y360 E4\n";
// Cartesian, with no header line, which is what tells it from converted text. The arc's centre is
// (10 - 10, 0 + 0), the origin, so its radius is 10, as in CONVERTED.
const std::string ORIGINAL = "G1 Z0.2\nG1 X10 Y0\nG2 X0 Y10 I-10 J0 E1\n";

TEST(RunView, WritesThePageBesideTheFileAndLeavesTheFileAlone) {
  Scratch dir;
  writeFile(dir / "part.gcode", CONVERTED);
  ViewRun run = view({dir / "part.gcode"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(readFile(dir / "part.gcode"), CONVERTED);
  std::string page = readFile(dir / "part.html");
  // Searching backwards from position 0 can match only there, so this asks whether the page starts
  // with the text.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("</html>\n"), std::string::npos);
  // Self-contained: nothing the browser would fetch.
  for (const char* fetch : {"http:", "https:", "src=", "<link", "@import", "url("})
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  EXPECT_NE(page.find("\"markCount\":1"), std::string::npos);
  // Compared whole, so an added, lost or reordered line fails too.
  EXPECT_EQ(run.console,
            "Previewing " + (dir / "part.gcode") + "\n"
            "No original: no backup " + (dir / "part.bak") + "\n"
            "Marked: line 5: the angle turns by 270.0 degrees in one motion\n"
            "Wrote " + (dir / "part.html") + ": 1 layers, 3 segment lines, 1 marked places\n"
            "Print time, planned cruise without acceleration: 0.0 s on the polar machine (4 moves without a feed "
            "rate left out)\n");
  // No temporary file is left beside it.
  const std::filesystem::directory_iterator names(dir / ""), end;
  // The two are part.gcode and part.html.
  EXPECT_EQ(std::distance(names, end), 2);
}

TEST(RunView, PrintTimeAndSpeedOnBothMachines) {
  // A quarter turn at radius 10: 90 units of the firmware's at 20 units/s
  // on the polar machine, the arc's 15.7 on the Cartesian one; the head
  // covers the arc in the polar machine's 4.5 s, at 0.17 of the speed asked.
  Scratch dir;
  // Feeds are per minute: 0.2 at 10 units/s takes 0.02 s, 10 at 20 takes 0.5 s and 90 at 20 takes
  // 4.5 s, 5.02 s in all. The original needs 0.02 + 0.5 + 15.7 / 20 = 1.305 s, and 5.02 / 1.305 is
  // 3.85.
  writeFile(dir / "part.gcode", "; " + VER_STRING + "\nG1 Z0.2 F600\nG1 X10 Y0 F1200\nG1 X10 Y90 E1\n");
  writeFile(dir / "part.bak", "G1 Z0.2 F600\nG1 X10 Y0 F1200\nG3 X0 Y10 I-10 J0 E1\n");
  ViewRun run = view({dir / "part.gcode"});
  EXPECT_EQ(run.status, 0) << run.errors;
  // Starts at the time line, leaving out the lines before it. Were there none, npos + 1 wraps to 0
  // and the whole console is compared, so the failure shows what was printed.
  EXPECT_EQ(run.console.substr(run.console.find("\nPrint") + 1),
            "Print time, planned cruise without acceleration: 5.0 s on the polar machine; the original 1.3 s on a "
            "Cartesian one, 3.85 times that\n"
            "Head speed over the slicer's along the extrusion: 0.17 (5th percentile), 0.17 (median), 0.17 (95th)\n");
  std::string page = readFile(dir / "part.html");
  EXPECT_NE(page.find("\"seconds\":5.02,"), std::string::npos);
  EXPECT_NE(page.find("\"speedSpread\":[0.17"), std::string::npos);
  // Without the original the speed is held against the file's own feed. Both files ask for F1200
  // on the extrusion, so the ratio stays 15.7 / 4.5 / 20 = 0.17.
  ViewRun alone = view({"--no-original", dir / "part.gcode"});
  EXPECT_EQ(alone.console.substr(alone.console.find("\nPrint") + 1),
            "Print time, planned cruise without acceleration: 5.0 s on the polar machine\n"
            "Head speed over the file's own feed along the extrusion: 0.17 (5th percentile), 0.17 (median), 0.17 "
            "(95th)\n");
}

TEST(RunView, TheBackupIsTheOriginal) {
  Scratch dir;
  writeFile(dir / "part.gcode", CONVERTED);
  writeFile(dir / "part.bak", ORIGINAL);
  ViewRun run = view({dir / "part.gcode", "-o", dir / "page.html"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.console.find("Original: " + (dir / "part.bak") + "\n"), std::string::npos);
  // The original ends a quarter in; the converted file goes on round.
  EXPECT_NE(run.console.find("extrusion leaves the original's path"), std::string::npos) << run.console;
  EXPECT_EQ(readFile(dir / "part.bak"), ORIGINAL);
  EXPECT_TRUE(exists(dir / "page.html"));
  // A page named with -o replaces the default one; it is not written in addition.
  EXPECT_FALSE(exists(dir / "part.html"));

  // A backup that is itself converted text is no original.
  writeFile(dir / "part.bak", CONVERTED);
  // A backup found by its name alone is optional: when it is unfit, the run goes on without an
  // original and says why, with status 0. The same text named by --original ends the run with
  // status 1.
  run = view({dir / "part.gcode"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("No original: " + (dir / "part.bak") + " is a converted file (it starts with \"; Orvane Converter\"), not an original\n"),
            std::string::npos) << run.console;
  // Nor one that holds only a beginning of the header, which a conversion
  // cut off while writing leaves.
  writeFile(dir / "part.bak", "; Orvane Con");
  run = view({dir / "part.gcode"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("No original: " + (dir / "part.bak") + " is a converted file cut short (all it holds is "
                             "a beginning of \"; Orvane Converter\"), not an original\n"),
            std::string::npos) << run.console;
  // Named with --original, either is refused.
  for (const std::string& converted : {CONVERTED, std::string("; Orvane Con")}) {
    writeFile(dir / "other.gcode", converted);
    run = view({"--original", dir / "other.gcode", dir / "part.gcode"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("orvane-view: " + (dir / "other.gcode") + " is a converted file"), std::string::npos)
        << run.errors;
    // The two refusals differ in the middle, so only their common start and end are checked.
    EXPECT_NE(run.errors.find(", not a Cartesian original\n"), std::string::npos) << run.errors;
  }
  // --original names another; --no-original none.
  writeFile(dir / "other.gcode", ORIGINAL);
  // part.bak still holds the cut-off header here, so an original can come only from the option.
  run = view({"--original", dir / "other.gcode", dir / "part.gcode"});
  EXPECT_NE(run.console.find("Original: " + (dir / "other.gcode")), std::string::npos);
  run = view({"--no-original", dir / "part.gcode"});
  EXPECT_NE(run.console.find("No original: not asked for"), std::string::npos);
}

TEST(RunView, AFileNotConvertedIsRefusedUnlessAskedFor) {
  Scratch dir;
  writeFile(dir / "raw.gcode", ORIGINAL);
  ViewRun run = view({dir / "raw.gcode"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "orvane-view: " + (dir / "raw.gcode") +
                            " does not start with the converter's header (\"; Orvane Converter\"): read as radius "
                            "and angle, a Cartesian file draws as nonsense. Convert it with orvane first, or draw "
                            "it anyway with --not-converted\n");
  // The refusal must come before anything is written.
  EXPECT_FALSE(exists(dir / "raw.html"));
  run = view({"--not-converted", dir / "raw.gcode"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(exists(dir / "raw.html"));
}

TEST(RunView, WritesOverItsOwnPagesOnly) {
  Scratch dir;
  writeFile(dir / "part.gcode", CONVERTED);
  writeFile(dir / "other.gcode", ORIGINAL);
  // Starts like any HTML page, so the doctype alone must not pass for a page of the program's own;
  // the longer PAGE_START decides.
  writeFile(dir / "notes.html", "<!DOCTYPE html>\n<p>mine</p>\n");
  writeFile(dir / "empty.html", "");
  std::filesystem::create_directory(dir / "folder.html");
  std::vector<std::string> names = {"other.gcode", "notes.html", "empty.html", "folder.html"};
#ifndef _WIN32
  // A symbolic link needs a privilege on Windows.
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.html");
  names.push_back("dangling.html");
#endif
  for (const std::string& name : names) {
    ViewRun run = view({"-o", dir / name, dir / "part.gcode"});
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_EQ(run.errors, "orvane-view: will not write the page over " + (dir / name) +
                              ": it is not a page orvane-view wrote (remove it, or name another page with -o)\n");
  }
  EXPECT_EQ(readFile(dir / "other.gcode"), ORIGINAL);
  EXPECT_EQ(readFile(dir / "notes.html"), "<!DOCTYPE html>\n<p>mine</p>\n");
  // Its own page, written again.
  EXPECT_EQ(view({dir / "part.gcode"}).status, 0);
  std::string page = readFile(dir / "part.html");
  EXPECT_EQ(page.rfind(std::string(PAGE_START), 0), 0u);
  // The start is untouched, so the file still counts as the program's own page. The next run must
  // replace it entirely, and give the same bytes as before for the same input.
  writeFile(dir / "part.html", page + "<!-- older -->");
  EXPECT_EQ(view({dir / "part.gcode"}).status, 0);
  EXPECT_EQ(readFile(dir / "part.html"), page);
}

TEST(RunView, AFileWithoutMovesGivesAPageThatSaysSo) {
  Scratch dir;
  // Once a header with a command that moves nothing, once no bytes at all. The second round also
  // writes over the page of the first.
  for (const std::string& text : {std::string("; Orvane Converter 1.141023a\nM104 S0\n"), std::string()}) {
    writeFile(dir / "part.gcode", text);
    ViewRun run = view({"--not-converted", dir / "part.gcode"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.console.find("Wrote " + (dir / "part.html") + ": 0 layers, 0 segment lines, 0 marked places"),
              std::string::npos)
        << run.console;
    std::string page = readFile(dir / "part.html");
    EXPECT_NE(page.find("\"layers\":0,"), std::string::npos);
    EXPECT_NE(page.find("\"printBox\":null,"), std::string::npos);
  }
}

TEST(RunView, PageToStandardOutput) {
  Scratch dir;
  writeFile(dir / "part.gcode", CONVERTED);
  // Stands in for standard output, so that the page can be read back.
  std::FILE* out = std::tmpfile();
  ViewRun run = view({"-o", "-", dir / "part.gcode"}, out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");  // the console lines go to standard error
  EXPECT_NE(run.errors.find("Wrote the page to standard output"), std::string::npos);
  // A stream open for both needs a repositioning between writing and reading; this also goes back
  // to the page's start.
  std::fseek(out, 0, SEEK_SET);
  // One byte more than is read: the zero left at the end makes it a string for the comparison
  // below.
  char head[16] = {};
  EXPECT_EQ(std::fread(head, 1, 15, out), 15u);
  EXPECT_STREQ(head, "<!DOCTYPE html>");
  std::fclose(out);
  EXPECT_FALSE(exists(dir / "part.html"));
}

TEST(RunView, Failures) {
  Scratch dir;
  writeFile(dir / "part.gcode", CONVERTED);
  writeFile(dir / "part.bak", ORIGINAL);
#ifdef _WIN32
  // A symbolic link needs a privilege there; a hard link is the same file too.
  std::filesystem::create_hard_link(dir / "part.gcode", dir / "link.html");
#else
  // Another name for the input: comparing paths as text would miss it, and writing the page
  // through the link would destroy the G-code.
  std::filesystem::create_symlink(dir / "part.gcode", dir / "link.html");
#endif
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{dir / "missing.gcode"}, "orvane-view: cannot read " + (dir / "missing.gcode") + ": No such file or directory\n"},
      {{dir / ""}, "orvane-view: cannot read " + (dir / "") + ": not a regular file\n"},
      {{"-o", dir / "part.gcode", dir / "part.gcode"},
       "orvane-view: will not write the page over " + (dir / "part.gcode") + ": it is the G-code file or its original\n"},
      {{"-o", dir / "link.html", dir / "part.gcode"},
       "orvane-view: will not write the page over " + (dir / "link.html") + ": it is the G-code file or its original\n"},
      {{"-o", dir / "part.bak", dir / "part.gcode"},
       "orvane-view: will not write the page over " + (dir / "part.bak") + ": it is the G-code file or its original\n"},
      {{"-o", dir / "no/such/folder.html", dir / "part.gcode"},
       "orvane-view: cannot write " + (dir / "no/such/folder.html") + ": No such file or directory\n"},
      {{"--original", dir / "none.gcode", dir / "part.gcode"},
       "orvane-view: cannot read " + (dir / "none.gcode") + ": No such file or directory\n"},
  };
  // The folder is shared by the cases, so both inputs are checked after each one. part.bak is
  // there throughout: a missing --original must fail and not fall back to it.
  for (const Case& c : cases) {
    ViewRun run = view(c.args);
    EXPECT_EQ(run.status, 1) << c.args[0];
    EXPECT_EQ(run.errors, c.error);
    EXPECT_EQ(readFile(dir / "part.gcode"), CONVERTED);
    EXPECT_EQ(readFile(dir / "part.bak"), ORIGINAL);
  }
}

}  // namespace
}  // namespace view
