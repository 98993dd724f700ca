#include "Runtime/Core/Kernel/Startup/CommandLine.h"

#include "Runtime/Core/Kernel/AsciiCase.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

namespace
{
int s_ArgumentCount = 0;
const char* const* s_Arguments = nullptr;
bool s_BatchMode = false;
bool s_AutomatedRun = false;
bool s_RunNativeTests = false;

bool IsSwitch(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && EqualsIgnoringCaseASCII(argument + 1, name);
}

// Index of the first argument that is the switch, or the argument count.
int FindSwitch(const char* name)
{
    for (int i = 1; i < s_ArgumentCount; ++i)
    {
        if (IsSwitch(s_Arguments[i], name))
            return i;
    }
    return s_ArgumentCount;
}

void ReadStackTraceLogTypeSwitch()
{
    std::string value = GetFirstValueForArgument("stackTraceLogType");
    if (value == "None")
        SetStackTraceLogType(StackTraceLogType_None);
    else if (value == "ScriptOnly")
        SetStackTraceLogType(StackTraceLogType_ScriptOnly);
    else if (value == "Full")
        SetStackTraceLogType(StackTraceLogType_Full);
}
}

void ParseCommandLine(int argc, const char* const* argv)
{
    s_ArgumentCount = argv != nullptr && argc > 0 ? argc : 0;
    s_Arguments = argv;
    s_BatchMode = HasCommandLineArgument("batchmode");
    s_AutomatedRun = HasCommandLineArgument("automated");
    s_RunNativeTests = HasCommandLineArgument("runNativeTests");
    ReadStackTraceLogTypeSwitch();
}

bool HasCommandLineArgument(const char* name)
{
    return FindSwitch(name) < s_ArgumentCount;
}

std::vector<std::string> GetValuesForArgument(const char* name)
{
    std::vector<std::string> values;
    for (int i = FindSwitch(name) + 1; i < s_ArgumentCount; ++i)
    {
        const char* argument = s_Arguments[i];
        if (argument == nullptr || argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

std::vector<std::string> GetValuesForEveryArgument(const char* name)
{
    std::vector<std::string> values;
    for (int i = 1; i < s_ArgumentCount; ++i)
    {
        if (!IsSwitch(s_Arguments[i], name))
            continue;
        for (++i; i < s_ArgumentCount && s_Arguments[i] != nullptr && s_Arguments[i][0] != '-'; ++i)
            values.emplace_back(s_Arguments[i]);
        --i;
    }
    return values;
}

std::string GetFirstValueForArgument(const char* name)
{
    std::vector<std::string> values = GetValuesForArgument(name);
    return values.empty() ? std::string() : values.front();
}

bool IsInteractiveSession()
{
    return !s_BatchMode && !s_AutomatedRun;
}

bool IsRunningNativeTests()
{
    return s_RunNativeTests;
}
