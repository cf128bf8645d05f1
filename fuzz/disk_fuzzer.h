// The disk fuzzer's one input, as a function the replay test calls too.
#pragma once

#include <string>
#include <string_view>

// Reads `input` as a run to disturb: its first byte picks the file (bit 0:
// one that converts, or one whose pass fails at its end and is restored;
// bits 3 and 4 both set: over a megabyte, else small) and whether an older
// backup is there (bit 2); each following pair of
// bytes a call of the run and what happens to it (faulty_disk.h). Runs it
// in the process, on a scratch folder, and returns what is wrong with the
// outcome, or "" when it ends in the original or the complete conversion.
std::string diskFaultsOf(std::string_view input);
