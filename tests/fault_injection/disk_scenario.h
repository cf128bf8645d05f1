// One run of the conversion, in the test process, over a disk that
// disturbs chosen calls (faulty_disk.h), and the check of where it ends:
// the original or its complete conversion, never anything else.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/fault_injection/faulty_disk.h"

struct DiskScenario {
  std::string original;     // the input's bytes
  bool olderBackup = false;  // a part.bak of other bytes is there before the run
  std::vector<std::pair<long, Disturbance>> disturbances;  // call number (from 1), what
};

// A fresh folder on a tmpfs where there is one (fast, and unnamed
// temporary files are allowed there), else in the system's temporary
// folder; removed at the end.
class ScenarioFolder {
 public:
  ScenarioFolder();
  ~ScenarioFolder();
  ScenarioFolder(const ScenarioFolder&) = delete;
  ScenarioFolder& operator=(const ScenarioFolder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct UndisturbedRun {
  int status = 0;          // the exit status
  std::string conversion;  // the converted file, date line aside (a failed run: the file)
  long calls = 0;          // how many disk calls the run made (a failed run: its restore's too)
};

// What a run makes of `original`, and the calls that takes.
UndisturbedRun undisturbedRunOf(const std::string& original);

// Runs `scenario` and returns what is wrong with its outcome, one line each,
// or "" when nothing is. `conversion` is the undisturbed conversion of
// `scenario.original`.
std::string faultsOfDisturbedRun(const DiskScenario& scenario, const std::string& conversion);

// The name of a disturbance, for messages.
const char* nameOf(Disturbance what);
