#include "Runtime/Core/Kernel/Startup/CommandLine.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CommandLineTest : public ::testing::Test
{
protected:
    void Parse(std::vector<const char*> arguments)
    {
        m_Arguments = std::move(arguments);
        m_Arguments.insert(m_Arguments.begin(), "orvex-player");
        ParseCommandLine(int(m_Arguments.size()), m_Arguments.data());
    }

    void TearDown() override
    {
        ParseCommandLine(0, nullptr);
        SetStackTraceLogType(StackTraceLogType_ScriptOnly);
    }

    std::vector<const char*> m_Arguments;
};

TEST_F(CommandLineTest, SwitchesNeedTheDashAndIgnoreCase)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* name;
        bool present;
    } cases[] = {
        {{"-BatchMode"}, "batchmode", true},
        {{"batchmode"}, "batchmode", false},
        {{"-batchmodes"}, "batchmode", false},
        {{"-batch"}, "batchmode", false},
        {{"x", "-AUTOMATED"}, "automated", true},
        {{"--batchmode"}, "batchmode", false},
        {{}, "batchmode", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.back());
        Parse(c.arguments);
        EXPECT_EQ(c.present, HasCommandLineArgument(c.name));
    }

    // The program itself is not an argument.
    const char* programOnly[] = {"-batchmode"};
    ParseCommandLine(1, programOnly);
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
}

TEST_F(CommandLineTest, ValuesRunToTheNextSwitch)
{
    Parse({"-logFile", "a.txt", "b.txt", "-x", "c", "-empty"});
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt"}), GetValuesForArgument("logfile"));
    EXPECT_EQ("a.txt", GetFirstValueForArgument("logFile"));
    EXPECT_EQ(std::vector<std::string>{"c"}, GetValuesForArgument("x"));
    EXPECT_TRUE(GetValuesForArgument("empty").empty());
    EXPECT_EQ("", GetFirstValueForArgument("empty"));
    EXPECT_TRUE(GetValuesForArgument("missing").empty());
    EXPECT_EQ("", GetFirstValueForArgument("missing"));
}

TEST_F(CommandLineTest, ASwitchGivenMoreThanOnceGivesEveryValueInOrder)
{
    Parse({"-set", "a=1", "-x", "-SET", "b=2", "c=3", "-set", "-set", "d=4"});
    EXPECT_EQ((std::vector<std::string>{"a=1", "b=2", "c=3", "d=4"}), GetValuesForEveryArgument("set"));
    EXPECT_EQ(std::vector<std::string>{"a=1"}, GetValuesForArgument("set")) << "the first switch's values only";
    EXPECT_TRUE(GetValuesForEveryArgument("missing").empty());
}

TEST_F(CommandLineTest, SessionFlags)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool interactive;
        bool nativeTests;
    } cases[] = {
        {{}, true, false},
        {{"-batchmode"}, false, false},
        {{"-automated"}, false, false},
        {{"-runNativeTests"}, true, true},
        {{"-debugallocator"}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        Parse(c.arguments);
        EXPECT_EQ(c.interactive, IsInteractiveSession());
        EXPECT_EQ(c.nativeTests, IsRunningNativeTests());
    }
}

TEST_F(CommandLineTest, StackTraceLogTypeSwitch)
{
    struct Case
    {
        std::vector<const char*> arguments;
        StackTraceLogType expected;
    } cases[] = {
        {{"-stackTraceLogType", "Full", "-x"}, StackTraceLogType_Full},
        {{"-stacktracelogtype", "None"}, StackTraceLogType_None},
        {{"-stackTraceLogType", "ScriptOnly"}, StackTraceLogType_ScriptOnly},
        {{"-stackTraceLogType", "Verbose"}, StackTraceLogType_ScriptOnly},
        {{"-stackTraceLogType", "full"}, StackTraceLogType_ScriptOnly},
        {{"-stackTraceLogType"}, StackTraceLogType_ScriptOnly},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "(no value)");
        SetStackTraceLogType(StackTraceLogType_ScriptOnly);
        Parse(c.arguments);
        EXPECT_EQ(c.expected, GetStackTraceLogType());
    }
    Parse({"-stackTraceLogType", "Full", "-x"});
    EXPECT_EQ(std::vector<std::string>{"Full"}, GetValuesForArgument("stackTraceLogType"));
}
