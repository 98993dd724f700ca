// Entry of every test program: initialises the engine runtime for the test process around the
// GoogleTest run, as the player does around its own life; later engine layers add their own set-up in their tests.
//
// Every test also runs under a listener that fails it for each error, assert or exception entry the
// log received while it ran and no LogCapture took (a LogCapture checks its own entries against the
// errors it was told to expect). Such an entry logged outside every test (at start-up, in a global
// environment, between tests) fails the program: it is printed at the end and the exit status is 1.
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace TestMainDetail
{
class UnannouncedErrorListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Errors.clear();
        s_Watching = true;
    }

    // Runs before the result printer reports the test (end events go to listeners in reverse).
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::vector<std::string> errors;
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            s_Watching = false;
            errors.swap(s_Errors);
        }
        for (const std::string& error : errors)
            ADD_FAILURE() << "Error logged that the test did not announce (declare a LogCapture and ExpectError it): "
                          << error;
    }

    static void HandleLogEntry(const char* message, const char*, LogType type, bool)
    {
        if (type == LogType_Log || type == LogType_Warning || LogCapture::IsCapturing())
            return;
        std::lock_guard<std::mutex> lock(s_Mutex);
        (s_Watching ? s_Errors : s_OutsideTests).emplace_back(message);
    }

    // Reports the entries logged outside every test; true when there were none.
    static bool ReportErrorsOutsideTests()
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        for (const std::string& error : s_OutsideTests)
            std::fprintf(stderr,
                         "Error logged outside every test (at start-up, in an environment or between tests): %s\n",
                         error.c_str());
        return s_OutsideTests.empty();
    }

private:
    static inline std::mutex s_Mutex;
    static inline bool s_Watching = false;
    static inline std::vector<std::string> s_Errors;
    static inline std::vector<std::string> s_OutsideTests;
};
} // namespace TestMainDetail

int main(int argc, char** argv)
{
    using TestMainDetail::UnannouncedErrorListener;
    // First of all, so that the start-up's own errors are seen too.
    GetGlobalCallbacks().logHandlers.Register(&UnannouncedErrorListener::HandleLogEntry);
    ::testing::InitGoogleTest(&argc, argv);
    RuntimeInitialize();
    ::testing::UnitTest::GetInstance()->listeners().Append(new UnannouncedErrorListener);
    int result = RUN_ALL_TESTS();
    RuntimeCleanup();
    GetGlobalCallbacks().logHandlers.Unregister(&UnannouncedErrorListener::HandleLogEntry);
    if (!UnannouncedErrorListener::ReportErrorsOutsideTests() && result == 0)
        result = 1;
    return result;
}
