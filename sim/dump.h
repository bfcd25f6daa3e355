// kelvo-sim --dump: what a running simulator's machines hold of what a scenario can set, read
// from another process as the CNC itself finds it in its memory: the driver's board type, each
// node's board state, and for each path of each node's CNC its parameters, diagnosis data (raw,
// as the CNC stores them) and the PMC bytes that are not zero. A user compares it before and after
// an application ran to see what the application changed.
#pragma once

#include <cstdio>

namespace kelvo::sim {

// Prints the dump of the simulator of this process's object prefix; 0, or 1 (and a line on
// standard error) when no simulator serves.
int dump_simulator(std::FILE* out);

}  // namespace kelvo::sim
