#pragma once
// The machine a benchmark program runs on, as every program prints it in its report's header (see
// MachineContext.cpp) and the ratio table repeats it under the ratios.

#include <string>

// The processor model ("model name" of /proc/cpuinfo), "unknown" without one.
std::string BenchmarkProcessorModel();
// "<usable> usable of <online> online": the processors the process may run on (a pinned run has
// fewer) and those the machine has online.
std::string BenchmarkProcessorCount();
// The system's load averages over 1, 5 and 15 minutes, "unknown" when unreadable.
std::string BenchmarkLoadAverage();
