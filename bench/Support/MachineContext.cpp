// Every benchmark program names the machine it ran on beside its figures: the processor model and
// how many processors the run had (those it may run on, of those online), so that figures from
// different machines, or from one machine pinned differently, are not mixed. Linked into every
// benchmark program; the context lines are added before main runs and printed in the report's
// header (and written with --benchmark_out).

#include "bench/Support/MachineContext.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

std::string BenchmarkProcessorModel()
{
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line))
    {
        if (line.rfind("model name", 0) != 0)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            break;
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string("unknown") : line.substr(start);
    }
    return "unknown";
}

std::string BenchmarkProcessorCount()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t set;
    CPU_ZERO(&set);
    const int usable = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : int(online);
    return std::to_string(usable) + " usable of " + std::to_string(online) + " online";
}

std::string BenchmarkLoadAverage()
{
    double loads[3];
    if (getloadavg(loads, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f, %.2f, %.2f", loads[0], loads[1], loads[2]);
    return text;
}

namespace
{
const bool s_Added = [] {
    benchmark::AddCustomContext("processor", BenchmarkProcessorModel());
    benchmark::AddCustomContext("processors", BenchmarkProcessorCount());
    return true;
}();
} // namespace
