#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> PrintedLongText(const std::string& text, int limit)
{
    LogCapture log;
    PrintLongText(text.c_str(), limit);
    std::vector<std::string> lines;
    for (const LogCapture::ConsoleLine& line : log.ConsoleLines())
    {
        EXPECT_EQ(5, line.level);
        EXPECT_EQ('\n', line.text.back());
        lines.push_back(line.text.substr(0, line.text.size() - 1));
    }
    return lines;
}

int s_OverrideResult;
std::vector<std::string> s_OverrideSeen;

int RecordingOverride(int level, const char* format, va_list arguments)
{
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    s_OverrideSeen.push_back(std::to_string(level) + ":" + buffer);
    return s_OverrideResult;
}
}

TEST(PrintLongText, SplitsAtLineEndsAndTheLimit)
{
    struct Case
    {
        std::string text;
        int limit;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\n\r\nb", -1, {"a", "b"}},
        {"\n\r\nfirst\nsecond\r", -1, {"first", "second"}},
        {"abcdefghij\nk", 4, {"abcd", "efgh", "ij", "k"}},
        {"abcd\nefgh", 4, {"abcd", "efgh"}},
        {"abc", 0, {"abc"}},
        {"\r\n", -1, {}},
        {"", -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.lines, PrintedLongText(c.text, c.limit));
    }

    std::vector<std::string> lines = PrintedLongText(std::string(2500, 'x'), -1);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(1023u, lines[0].size());
    EXPECT_EQ(1023u, lines[1].size());
    EXPECT_EQ(454u, lines[2].size());
}

TEST(PrintConsole, OverrideDecidesWhetherTheStandardOutputPrintsToo)
{
    struct Case
    {
        int overrideResult;
        const char* stdoutText;
    } cases[] = {{1, "7 apples\n"}, {0, ""}, {-1, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.overrideResult);
        s_OverrideResult = c.overrideResult;
        s_OverrideSeen.clear();
        SetPrintConsoleOverride(&RecordingOverride);
        testing::internal::CaptureStdout();
        PrintConsole("%d %s\n", 7, "apples");
        std::string printed = testing::internal::GetCapturedStdout();
        SetPrintConsoleOverride(nullptr);
        EXPECT_EQ(std::vector<std::string>{"5:7 apples\n"}, s_OverrideSeen);
        EXPECT_EQ(c.stdoutText, printed);
    }

    testing::internal::CaptureStdout();
    PrintConsole("plain %s\n", "line");
    EXPECT_EQ("plain line\n", testing::internal::GetCapturedStdout());
}
