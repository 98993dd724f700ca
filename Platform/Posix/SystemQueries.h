#pragma once
// What the system tells about the machine.

#include <cstdint>
#include <string>

// The machine's hardware name ("x86_64", "aarch64"); empty when the system does not say.
std::string QueryMachineName();

// Physical memory in megabytes: the physical page count times the page size, else the total the
// kernel reports in its memory statistics; 0 when both fail. Cached once nonzero.
std::uint64_t QueryPhysicalMemoryMB();
