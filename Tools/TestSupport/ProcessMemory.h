#pragma once
// The test process's own memory as the kernel counts it, for tests that bound what a transfer or a
// decode may keep: a field of /proc/self/status in bytes, and the peak (VmHWM) started afresh.

#include <cstddef>
#include <fstream>
#include <string>

namespace testsupport
{
// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 when absent.
inline size_t ProcessStatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return size_t(std::stoull(line.substr(prefix.size()))) * 1024;
    }
    return 0;
}

// Makes VmHWM start again from the present resident size; false where the system does not let it.
inline bool ResetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return !clear.fail();
}
}
