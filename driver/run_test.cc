// The tool as its users meet it: a path on the command line, console lines,
// an exit status, the file rewritten and its backup beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "converter/converted_header.h"
#include "tests/run_orvane.h"

using converter::VER_STRING;

namespace {

// The words of FIXTURE.options, where there is one.
std::vector<std::string> fixtureOptions(const std::string& fixture) {
  // A fixture without an options file runs with the path alone.
  std::vector<std::string> words;
  if (!std::filesystem::exists(fixture + ".options")) return words;
  std::istringstream text(readFile(fixture + ".options"));
  // Words are split at white space with no quoting, so an option's value in such a file cannot
  // contain a space.
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

}  // namespace

TEST(Run, FixturesAreConvertedToTheExpectedBytes) {
  // Each NAME.gcode is converted as part.gcode, with the options NAME.options
  // holds when there is one, and compared with NAME.expected.
  // Two extrude only at radius 30 to 31, on one side: the run asks about the bed.
  const std::string oneSide =
      "Note: the extrusion lies between radius 30 and 31, all on one side of the centre: is the "
      "slicer's bed origin the turntable's centre?\n";
  // An entry with a name alone has an empty note, so its run must print nothing between the
  // backup's name and the closing lines.
  const struct {
    const char* name;
    std::string note;
  } fixtures[] = {{"small_print"}, {"first_move"}, {"retract_from_running_e"}, {"through_180"},
                  {"clockwise_through_0"}, {"clockwise_through_0_late"}, {"word_orders", oneSide},
                  {"any_word_order", oneSide}, {"arcs"}, {"relative_modes"},
                  {"exact_tangential"}, {"exact_radial"}, {"exact_through_centre"}, {"exact_small_arc"},
                  {"exact_retraction"}, {"g92_e5"}, {"exact_g92_e5"},
                  {"step_past_half_a_turn"}, {"exact_home_then_z"}, {"exact_rename_z"}};
  for (const auto& [name, note] : fixtures) {
    // A new folder for each fixture keeps one run's part.bak from being met by the next run.
    ScratchDir dir;
    const std::string fixture = std::string(ORVANE_FIXTURES) + "/" + name;
    const std::string original = readFile(fixture + ".gcode");
    writeFile(dir / "part.gcode", original);
    std::vector<std::string> arguments = fixtureOptions(fixture);
    arguments.push_back("part.gcode");
    RunResult run = runOrvane(arguments, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << name;
    EXPECT_EQ(run.console, PROCESSING + "part.gcode\npart.bak\n" + note + COMPLETED) << name;
    EXPECT_EQ(run.errors, "") << name;
    EXPECT_EQ(readFile(dir / "part.bak"), original) << name;
    // The date is taken out of the output only, so the .expected files must be stored in the form
    // withoutDate leaves.
    EXPECT_EQ(withoutDate(readFile(dir / "part.gcode")), readFile(fixture + ".expected")) << name;
  }
}

// The complaint is expected on the console stream, with exit status 1, and the folder must stay
// empty: no backup or other file may appear.
TEST(Run, NoArgumentTouchesNothing) {
  ScratchDir dir;
  RunResult run = runOrvane({}, dir.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.console, "Error: No Input File Specified!\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Run, BackupNameAndConsoleLines) {
  // The backup name is the path less its last five characters, plus "bak". "part.gcode" keeps
  // "part." and gives "part.bak"; "model.nc" keeps "mod" and gives "modbak"; "abcde" keeps nothing
  // and gives "bak". Dropping more than the extension makes different paths share one backup,
  // which is what the note warns of.
  struct Case {
    std::string input;
    std::string backup;
    std::string note = "";  // when the backup name drops characters of the file's
  } cases[] = {
      {"part.gcode", "part.bak"},
      {"dir/part.gcode", "dir/part.bak"},
      {"model.nc", "modbak", "of \"mod\" and 5 more characters"},
      {"out/a.gc", "outbak", "of \"out\" and 5 more characters"},  // the cut reaches into the folder name
      {"abcde", "bak", "of 5 characters"},
  };
  // Carriage returns and a missing final newline survive in the backup.
  const std::string original = "M104 S200\r\nG1 X5 Y5 E1\r\n;end";
  for (const Case& c : cases) {
    ScratchDir dir;
    // For a bare name the parent is the scratch folder itself, which exists already; creating it
    // again does no harm.
    std::filesystem::create_directories(std::filesystem::path(dir / c.input).parent_path());
    writeFile(dir / c.input, original);
    RunResult run = runOrvane({c.input}, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << c.input;
    // Only the words after "every path" differ between cases, so the table holds just those and
    // the rest of the sentence is built here.
    const std::string note = c.note.empty() ? "" : "Note: the backup name " + c.backup +
                                                        " drops characters of the name " + c.input +
                                                        ": every path " + c.note +
                                                        " backs up to it, each run replacing the last one's backup\n";
    EXPECT_EQ(run.console, PROCESSING + c.input + "\n" + c.backup + "\n" + note + COMPLETED);
    EXPECT_EQ(readFile(dir / c.backup), original) << c.input;
    EXPECT_TRUE(readFile(dir / c.input).starts_with("; " + VER_STRING + "\n")) << c.input;
  }
}

// A file that is only the beginning of its backup is refused as the remains of an interrupted run
// (see the failures below). One equal to the whole backup has lost nothing, so it must convert.
TEST(Run, InputEqualToItsBackupIsConvertedAgain) {
  ScratchDir dir;
  writeFile(dir / "part.gcode", "G28\n");
  writeFile(dir / "part.bak", "G28\n");
  EXPECT_EQ(runOrvane({"part.gcode"}, dir.path()).exitStatus, 0);
  EXPECT_EQ(readFile(dir / "part.bak"), "G28\n");
}

// The older text does not begin with the input, so it is no sign of an interrupted run and gives
// way to the new backup.
TEST(Run, ExistingBackupIsReplaced) {
  ScratchDir dir;
  writeFile(dir / "part.gcode", "G28\n");
  writeFile(dir / "part.bak", "an older backup\n");
  EXPECT_EQ(runOrvane({"part.gcode"}, dir.path()).exitStatus, 0);
  EXPECT_EQ(readFile(dir / "part.bak"), "G28\n");
}

namespace {

// One row of the failure table. setUp is a plain function pointer, so the lambdas given for it
// cannot capture anything; they reach INPUT and OLD_BACKUP because those are globals.
struct Failure {
  const char* name;
  // Sets up the scratch folder; the input is part.gcode.
  void (*setUp)(const ScratchDir& dir);
  const char* reason;        // the second failure line
  // In bytes; RLIM_INFINITY where the case needs no limit.
  rlim_t fileSizeLimit;
  // When false nothing is checked about part.bak, which also covers the cases that never put
  // OLD_BACKUP there.
  bool oldBackupKept;        // an earlier part.bak is still there afterwards
};

// 31 bytes long, which the size limits below depend on: a limit of 20 stops the backup copy
// itself, while 1000 lets the backup through and stops the longer converted output.
const std::string INPUT = "G28\nG1 X10 Y0 E1\nG1 X10 Y10 E2\n";
const std::string OLD_BACKUP = "the only copy of an earlier original\n";

// Shared by both disk-full cases. The old backup survives the one that fails during the backup,
// but not the one that fails later, when a new backup has already replaced it.
void plainInput(const ScratchDir& dir) {
  writeFile(dir / "part.gcode", INPUT);
  writeFile(dir / "part.bak", OLD_BACKUP);
}

}  // namespace

// Each row sets up a folder in which the run must fail, then checks the exit status, the exact
// console text, the input's bytes and, where promised, the earlier backup. A row's reason must
// match to the letter, since users are told there how to recover.
TEST(Run, EveryFailureKeepsTheInputAndSaysWhy) {
  const Failure failures[] = {
      {"missing input", [](const ScratchDir& dir) { writeFile(dir / "part.bak", OLD_BACKUP); },
       "cannot read part.gcode: No such file or directory", RLIM_INFINITY, true},
      {"input is a folder",
       [](const ScratchDir& dir) {
         std::filesystem::create_directory(dir / "part.gcode");
         writeFile(dir / "part.bak", OLD_BACKUP);
       },
       "cannot read part.gcode: Is a directory", RLIM_INFINITY, true},
      {"input is a FIFO",
       [](const ScratchDir& dir) {
         ::mkfifo((dir / "part.gcode").c_str(), 0644);
         writeFile(dir / "part.bak", OLD_BACKUP);
       },
       "cannot read part.gcode: not a regular file", RLIM_INFINITY, true},
      {"already converted",
       [](const ScratchDir& dir) {
         // The header on the first line is what marks a file as converted. Here part.bak lacks it,
         // so the message can offer the backup as the original.
         writeFile(dir / "part.gcode", "; " + VER_STRING + "\n; \nG1 X1.0 Y0.0 \n");
         writeFile(dir / "part.bak", OLD_BACKUP);
       },
       "part.gcode was already converted (it starts with the \"; Orvane Converter\" header); "
       "converting it again would replace the backup of the original. If an earlier run was "
       "interrupted, the original is in part.bak: cp part.bak part.gcode",
       RLIM_INFINITY, true},
      {"already converted, and so is its backup",
       [](const ScratchDir& dir) {
         writeFile(dir / "part.gcode", "; " + VER_STRING + "\n; \nG1 X1.0 Y0.0 \n");
         // With the header in the backup too, there is no original left to copy back, and the
         // message must leave out the cp advice.
         writeFile(dir / "part.bak", "; " + VER_STRING + "\n");
       },
       "part.gcode was already converted (it starts with the \"; Orvane Converter\" header); "
       "converting it again would replace the backup of the original",
       RLIM_INFINITY, false},
      {"backup path is a folder",
       [](const ScratchDir& dir) {
         writeFile(dir / "part.gcode", INPUT);
         std::filesystem::create_directory(dir / "part.bak");
       },
       "cannot write part.bak: Is a directory", RLIM_INFINITY, false},
      {"backup path is a link to the input",
       [](const ScratchDir& dir) {
         writeFile(dir / "part.gcode", INPUT);
         // The link's target is relative, so it resolves inside the scratch folder to the input
         // beside it.
         std::filesystem::create_symlink("part.gcode", dir / "part.bak");
       },
       "the backup path part.bak is the input file part.gcode itself (a link); "
       "copying onto it would empty it",
       RLIM_INFINITY, false},
      {"backup path is a hard link to the input",
       [](const ScratchDir& dir) {
         writeFile(dir / "part.gcode", INPUT);
         // A hard link has no target path to follow: the two names can be known as one file only
         // by the file's identity, not by comparing paths.
         std::filesystem::create_hard_link(dir / "part.gcode", dir / "part.bak");
       },
       "the backup path part.bak is the input file part.gcode itself (a link); "
       "copying onto it would empty it",
       RLIM_INFINITY, false},
      {"disk full during the backup", plainInput, "cannot write part.bak: File too large", 20, true},
      {"disk full during the pass", plainInput, "cannot write part.gcode: File too large", 1000,
       false},
      {"input cut short by an interrupted run",
       [](const ScratchDir& dir) {
         // The first 10 bytes, "G28" with its newline and "G1 X10", end in the middle of the
         // second line, as a write cut short would.
         writeFile(dir / "part.gcode", INPUT.substr(0, 10));
         writeFile(dir / "part.bak", INPUT);
       },
       "part.gcode is the beginning of its backup part.bak: an earlier run was interrupted while "
       "rewriting it, and the original is in part.bak; copy it back before converting again: "
       "cp part.bak part.gcode",
       RLIM_INFINITY, false},
      {"input emptied by an interrupted run",
       [](const ScratchDir& dir) {
         // An empty file counts as the beginning of any backup, so it takes the same refusal
         // rather than being converted to nothing over a good backup.
         writeFile(dir / "part.gcode", "");
         writeFile(dir / "part.bak", INPUT);
       },
       "part.gcode is the beginning of its backup part.bak: an earlier run was interrupted while "
       "rewriting it, and the original is in part.bak; copy it back before converting again: "
       "cp part.bak part.gcode",
       RLIM_INFINITY, false},
      {"header cut short by an interrupted run",
       [](const ScratchDir& dir) { writeFile(dir / "part.gcode", "; Orv"); },
       "part.gcode was already converted (it starts with the \"; Orvane Converter\" header); "
       "converting it again would replace the backup of the original",
       RLIM_INFINITY, false},
      {"move that cannot be cut",
       [](const ScratchDir& dir) { writeFile(dir / "part.gcode", "G28\n;x\nG1 X1000000 Y0\n"); },
       "line 3: move longer than 100000 units: G1 X1000000 Y0", RLIM_INFINITY, false},
  };
  for (const Failure& f : failures) {
    ScratchDir dir;
    f.setUp(dir);
    // Taken before the run, because the missing, folder and FIFO cases have no bytes to compare,
    // and opening a FIFO with no writer to read it would block the test.
    const bool regular = std::filesystem::is_regular_file(dir / "part.gcode");
    const std::string input = regular ? readFile(dir / "part.gcode") : "";
    RunResult run = runOrvane({"part.gcode"}, dir.path(), {.fileSizeLimit = f.fileSizeLimit});
    EXPECT_EQ(run.exitStatus, 1) << f.name;
    // The backup's name is printed before the failure in all these cases. Nothing may follow the
    // reason: even when the file is restored after a failed pass, the run adds no line about it.
    EXPECT_EQ(run.console, PROCESSING + "part.gcode\npart.bak\n" + FAILED + f.reason + "\n") << f.name;
    if (regular) {
      // For the failures during the pass this checks the restore, since rewriting may have begun;
      // for the others, that the input was never touched.
      EXPECT_EQ(readFile(dir / "part.gcode"), input) << f.name;
    }
    if (f.oldBackupKept) {
      EXPECT_EQ(readFile(dir / "part.bak"), OLD_BACKUP) << f.name;
    }
    // A failed backup copy must not leave a partial temporary file behind in the user's folder.
    EXPECT_TRUE(temporaryCopiesIn(dir.path()).empty()) << f.name;
  }
}

// "a.gc" has four characters, one fewer than the backup name drops. The failure comes before a
// name exists, so the console goes straight from the processing line to the failure lines.
TEST(Run, PathTooShortForABackupNameLeavesTheInputAlone) {
  ScratchDir dir;
  writeFile(dir / "a.gc", INPUT);
  RunResult run = runOrvane({"a.gc"}, dir.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.console, PROCESSING + "a.gc\n" + FAILED +
                             "the path a.gc is shorter than five characters, so no backup name can "
                             "be made from it\n");
  EXPECT_EQ(readFile(dir / "a.gc"), INPUT);
  // A default-made iterator is the end, so this counts the folder's entries: the input and nothing
  // else.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The backup's name is printed, then opening the input for writing is refused. Nothing was
// rewritten, so there is nothing to restore and the console must end at the reason.
TEST(Run, ReadOnlyInputFailsWithoutARestoreLineAndIsUntouched) {
  ScratchDir dir;
  writeFile(dir / "part.gcode", INPUT);
  ::chmod((dir / "part.gcode").c_str(), 0444);
  // Root may write any file: the shim refuses the write as the mode would.
  RunResult run = runOrvane({"part.gcode"}, dir.path(),
                            {.environment = withFaultShim({"ORVANE_READ_ONLY=part.gcode"})});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.console, PROCESSING + "part.gcode\npart.bak\n" + FAILED +
                             "cannot write part.gcode: Permission denied\n");
  EXPECT_EQ(readFile(dir / "part.gcode"), INPUT);
  struct stat info;
  ASSERT_EQ(::stat((dir / "part.gcode").c_str(), &info), 0);
  // The mask drops the file-type bits and keeps the permissions: the run may not make the file
  // writable to get its way, nor leave it changed.
  EXPECT_EQ(info.st_mode & 07777, 0444u);
}

// The file must be rewritten in place. Writing a new file and renaming it over the old one would
// give it another inode, and other.gcode would keep the unconverted text.
TEST(Run, TheFileKeepsItsInodeModeOwnerAndLinks) {
  ScratchDir dir;
  writeFile(dir / "part.gcode", INPUT);
  ::chmod((dir / "part.gcode").c_str(), 0640);
  std::filesystem::create_hard_link(dir / "part.gcode", dir / "other.gcode");
  struct stat before, after;
  ASSERT_EQ(::stat((dir / "part.gcode").c_str(), &before), 0);
  EXPECT_EQ(runOrvane({"part.gcode"}, dir.path()).exitStatus, 0);
  ASSERT_EQ(::stat((dir / "part.gcode").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  // The 0640 set above has no read permission for others, so a file recreated with common default
  // permissions would show up here.
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  // Reading through the second name shows that both links still lead to the same, now converted,
  // data.
  EXPECT_TRUE(readFile(dir / "other.gcode").starts_with("; Orvane Converter"));
}
