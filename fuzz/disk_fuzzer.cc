// libFuzzer target: sequences of failures, stops, kills and other programs'
// work on the files, at any calls of a conversion's backup, lock, rewrite and
// restore; every run must end in the original or the complete conversion.
#include "fuzz/disk_fuzzer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "tests/fault_injection/disk_scenario.h"

namespace {

constexpr std::size_t MAX_DISTURBANCES = 6;

std::string fileFor(unsigned choice) {
  std::string file = "M104 S200\nG1 X10 Y0 E1\nG1 X0 Y10 E2\nG2 X-10 Y0 I0 J-10 E3\n";
  if (choice & 2) {
    // Over a megabyte: the pass reads and writes more than one block.
    std::string line = "G1 X10.5 Y3.25 E0.01 ; a comment to carry the size along\n";
    while (file.size() < (1 << 20) + (1 << 18)) file += line;
  }
  if (choice & 1) file += "G1 X1e12 Y0\n";  // refused at the end: the file is restored
  return file;
}

struct Baseline {
  std::string original, conversion;
  long calls = 0;
};

const Baseline& baselineFor(unsigned choice) {
  static std::map<unsigned, Baseline> baselines;
  auto found = baselines.find(choice);
  if (found != baselines.end()) return found->second;
  Baseline b;
  b.original = fileFor(choice);
  const UndisturbedRun run = undisturbedRunOf(b.original);
  b.conversion = run.conversion;
  b.calls = run.calls;
  return baselines.emplace(choice, b).first->second;
}

}  // namespace

std::string diskFaultsOf(std::string_view input) {
  if (input.empty()) return "";
  const unsigned choice = static_cast<unsigned char>(input[0]);
  // One run in four on the large file, which takes far longer.
  const Baseline& baseline = baselineFor((choice & 1) | ((choice & 0x18) == 0x18 ? 2 : 0));
  DiskScenario scenario{baseline.original, (choice & 4) != 0, {}};
  for (std::size_t at = 1; at + 1 < input.size() && scenario.disturbances.size() < MAX_DISTURBANCES; at += 2) {
    const long call = static_cast<unsigned char>(input[at]) % (baseline.calls + 2) + 1;
    const auto what = static_cast<Disturbance>(static_cast<unsigned char>(input[at + 1]) % DISTURBANCES);
    scenario.disturbances.push_back({call, what});
  }
  std::string faults = faultsOfDisturbedRun(scenario, baseline.conversion);
  if (faults.empty()) return "";
  std::string shown = "first byte " + std::to_string(choice) + ", disturbances:";
  for (const auto& [call, what] : scenario.disturbances) {
    shown += ' ';
    shown += nameOf(what);
    shown += '@';
    shown += std::to_string(call);
  }
  return shown + "\n" + faults;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string faults = diskFaultsOf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!faults.empty()) {
    std::fprintf(stderr, "invariant broken:\n%s", faults.c_str());
    std::abort();
  }
  return 0;
}
