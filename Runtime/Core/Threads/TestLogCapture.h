#pragma once
// Test helper: captures what the log writes while it lives. The log writes its console lines to
// the standard output, which this captures; it stands in for the shared log-capture fixture and
// is meant to be replaced by it.

#include <gtest/gtest.h>

#include <string>

class TestLogCapture
{
public:
    TestLogCapture() { testing::internal::CaptureStdout(); }
    ~TestLogCapture() { Text(); }
    TestLogCapture(const TestLogCapture&) = delete;
    TestLogCapture& operator=(const TestLogCapture&) = delete;

    // Everything logged so far; capturing stops at the first call.
    const std::string& Text()
    {
        if (!m_Stopped)
        {
            m_Text = testing::internal::GetCapturedStdout();
            m_Stopped = true;
        }
        return m_Text;
    }

    bool Contains(const std::string& part) { return Text().find(part) != std::string::npos; }

private:
    std::string m_Text;
    bool m_Stopped = false;
};
