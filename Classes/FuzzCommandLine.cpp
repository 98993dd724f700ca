// libFuzzer target: the bytes as the player's command line, one argument per zero-separated part,
// read as the player reads it: the engine's switches ("-batchmode", "-stackTraceLogType", ...), every
// switch the player, the shell, the devices and the application ask for (their values, first,
// every and all of them), and the player's counted switches through the player's own reading. A
// count taken lies within its range. Nothing is opened, written or started from what is read.
// Seeds: the folder fuzz_command_line_seeds beside this file. Run with
//   ./dev fuzz fuzz_command_line 600
#include "Classes/ProcessEntry.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace FuzzCommandLineDetail
{
[[noreturn]] void Fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::abort();
}

// Every switch some part of the player asks for.
const char* const kSwitches[] = {
    "batchmode",     "automated",       "runNativeTests",          "stackTraceLogType", "debugallocator",
    "dataFolder",    "quitAfterFrames", "captureFramerate",        "screenshot",        "screenshotFactor",
    "frameStats",    "logFrames",       "renderEveryFrame",        "force-metal",       "force-gfx-threaded",
    "no-extensions", "verbose",         "force-desktop-glcontext", "force-clamped",     "fmoddebuglevel",
    "appSettings",
};

// The player's counted switches and their ranges.
const struct
{
    const char* name;
    long lowest;
    long highest;
} kCounts[] = {
    {"quitAfterFrames", 1, 1000000000L},
    {"captureFramerate", 1, 1000},
    {"screenshotFactor", 1, 16},
};

// The arguments of the input being read: the command line keeps pointers into them until the next.
std::vector<std::string> s_Arguments;
std::vector<const char*> s_Pointers;
} // namespace FuzzCommandLineDetail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzCommandLineDetail;
    s_Arguments.assign(1, "orvex-player");
    std::string argument;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            s_Arguments.push_back(argument);
            argument.clear();
        }
        else
            argument += char(data[i]);
    }
    if (!argument.empty())
        s_Arguments.push_back(argument);
    s_Pointers.clear();
    for (const std::string& text : s_Arguments)
        s_Pointers.push_back(text.c_str());
    s_Pointers.push_back(nullptr);
    ParseCommandLine(int(s_Arguments.size()), s_Pointers.data());

    size_t read = IsInteractiveSession() ? 1 : 0;
    read += IsRunningNativeTests() ? 1 : 0;
    std::vector<std::string> names(std::begin(kSwitches), std::end(kSwitches));
    // And the switches the input itself names.
    for (size_t i = 1; i < s_Arguments.size() && names.size() < 64; ++i)
    {
        if (s_Arguments[i].size() > 1 && s_Arguments[i][0] == '-')
            names.push_back(s_Arguments[i].substr(1));
    }
    for (const std::string& name : names)
    {
        const bool given = HasCommandLineArgument(name.c_str());
        const std::vector<std::string> values = GetValuesForArgument(name.c_str());
        const std::vector<std::string> every = GetValuesForEveryArgument(name.c_str());
        const std::string first = GetFirstValueForArgument(name.c_str());
        if (!given && (!values.empty() || !every.empty() || !first.empty()))
            Fault("a switch not given has values: " + name);
        if (first != (values.empty() ? std::string() : values[0]))
            Fault("the first value is not the first of the values: " + name);
        if (every.size() < values.size())
            Fault("the values of every use are fewer than those of the first: " + name);
        for (const std::string& value : values)
        {
            if (!value.empty() && value[0] == '-')
                Fault("a value starts a switch: " + name);
            read += value.size();
        }
    }
    for (const auto& count : kCounts)
    {
        int value = 0;
        if (ParseSwitchCount(GetFirstValueForArgument(count.name), count.lowest, count.highest, value) &&
            (value < count.lowest || value > count.highest))
            Fault(std::string("a count beyond its range was taken: ") + count.name);
    }
    return read == size_t(-1) ? 1 : 0;
}
