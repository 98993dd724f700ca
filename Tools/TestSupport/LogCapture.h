#pragma once
// Captures what the log and the console print while it lives, for tests that assert on exact
// messages. Console output is kept, not printed; nested captures hand everything to the innermost. On destruction it
// fails the test for each error, assert or exception entry that was not announced with ExpectError, and for each
// announced error that never came.
//   LogCapture log;
//   log.ExpectError("Callback registration failed. Increase kMaxCallback.");
//   DoTheThing();
//   EXPECT_EQ("Foo\n", log.ConsoleText());

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string stackTrace;
        LogType type;
        bool mainThread;
    };

    struct ConsoleLine
    {
        int level;
        std::string text;
    };

    LogCapture() : m_Previous(s_Active)
    {
        s_Active = this;
        if (m_Previous == nullptr)
            GetGlobalCallbacks().logHandlers.Register(&HandleLogEntry);
        SetPrintConsoleOverride(&CaptureConsole);
    }

    ~LogCapture()
    {
        s_Active = m_Previous;
        if (m_Previous == nullptr)
        {
            GetGlobalCallbacks().logHandlers.Unregister(&HandleLogEntry);
            SetPrintConsoleOverride(nullptr);
        }
        CheckErrors();
        for (const std::string& missing : m_ExpectedErrors)
            ADD_FAILURE() << "Expected error not logged: " << missing;
    }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True while a capture is alive: the log's entries are its to check.
    static bool IsCapturing() { return s_Active != nullptr; }

    // Lets any error, assert or exception entry pass, for tests that check what happens to damaged
    // input rather than what is said about it.
    void AllowAnyErrors() { m_AllowAnyErrors = true; }

    // Allows one error, assert or exception entry with exactly this message, and requires it.
    void ExpectError(const std::string& message) { m_ExpectedErrors.push_back(message); }

    // Log handler calls, in order.
    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }

    // Every console print, formatted, with its level.
    std::vector<ConsoleLine> ConsoleLines() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Console;
    }

    // All console output joined.
    std::string ConsoleText() const
    {
        std::string text;
        for (const ConsoleLine& line : ConsoleLines())
            text += line.text;
        return text;
    }

    // Forgets what was captured; errors among it are checked against the expected ones first.
    void Clear()
    {
        CheckErrors();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.clear();
        m_Console.clear();
    }

private:
    // Consumes one expectation per captured error and fails the test for an unexpected one.
    void CheckErrors()
    {
        for (const Entry& entry : Entries())
        {
            if (entry.type == LogType_Log || entry.type == LogType_Warning || m_AllowAnyErrors)
                continue;
            auto expected = std::find(m_ExpectedErrors.begin(), m_ExpectedErrors.end(), entry.message);
            if (expected != m_ExpectedErrors.end())
                m_ExpectedErrors.erase(expected);
            else
                ADD_FAILURE() << "Unexpected error logged: " << entry.message;
        }
    }

    static void HandleLogEntry(const char* message, const char* stackTrace, LogType type, bool mainThread)
    {
        if (LogCapture* capture = s_Active)
        {
            std::lock_guard<std::mutex> lock(capture->m_Mutex);
            capture->m_Entries.push_back(Entry{message, stackTrace, type, mainThread});
        }
    }

    static int CaptureConsole(int level, const char* format, va_list arguments)
    {
        LogCapture* capture = s_Active;
        if (capture == nullptr)
            return 1;
        va_list copy;
        va_copy(copy, arguments);
        int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text(length > 0 ? size_t(length) : 0, '\0');
        if (length > 0)
            std::vsnprintf(text.data(), text.size() + 1, format, arguments);
        std::lock_guard<std::mutex> lock(capture->m_Mutex);
        capture->m_Console.push_back(ConsoleLine{level, std::move(text)});
        return 0;
    }

    static inline LogCapture* s_Active = nullptr;

    LogCapture* m_Previous;
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    std::vector<ConsoleLine> m_Console;
    std::vector<std::string> m_ExpectedErrors;
    bool m_AllowAnyErrors = false;
};
