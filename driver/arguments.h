// The command line: the one file to convert, or what to answer instead.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "converter/conversion_options.h"

enum class Request { convert, help, version, noFile, usageError };

struct CommandLine {
  Request request = Request::noFile;
  std::string path;     // the file to convert, exactly as typed
  std::string problem;  // what is wrong with the command line, for a usage error
  converter::ConversionOptions options;
};

// Reads the arguments that follow the program name. `--help`/`-h` and
// `--version` are answered wherever they stand; any other argument that
// begins with '-' is a path only when `exists` says something is there, or
// after `--`. `--keep-comments` may stand anywhere before `--`. Exactly one path is converted: a slicer appends its file last,
// so a second path means the script line carries a word of its own.
// `--exact` and `--tolerance T` (with --exact; T at least 0.000001) too,
// `--jobs N` (1 to 64), and the printer's facts (printer_options.h):
// `--accel`, `--max-turn-rate` and `--max-turn-accel` with --exact only;
// `--printer FILE` reads them from FILE through `readFile` (which throws
// what it cannot read), the command line's own winning.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             bool (*exists)(const std::string& path),
                             std::string (*readFile)(const std::string& path) = nullptr);

// The whole of a small file, through the system's disk; throws
// "cannot read PATH: REASON".
std::string readWholeFile(const std::string& path);

// The jobs a run takes without --jobs: the machine's cores, at most 8.
int defaultJobs();

// The chunk size the environment's ORVANE_CHUNK_BYTES asks for, or 0: for
// tests that cut a file into chunks of a few bytes.
std::size_t chunkBytesFromEnvironment();

// Whether anything at all, a dangling link included, is at `path`.
bool pathExists(const std::string& path);

// The version as the output's header line carries it.
std::string versionText();

// Answers a command line that converts nothing: the help or the version on
// `out`, the no-file line on `out`, a usage error on `errors` (where a
// slicer shows it). Returns the exit status.
int answerWithoutConverting(const CommandLine& line, std::ostream& out, std::ostream& errors);
