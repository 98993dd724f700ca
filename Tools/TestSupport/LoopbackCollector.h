#pragma once
// Test support: a loopback HTTPS server (with the plain listener beside it) whose one route records
// every request it gets (Tools/TestSupport/LoopbackRoutes/collector.py): the shell's statistics
// reports and ad-content fetches are pointed at it. Each test names a case of its own and reads
// back only that case's requests, one line "<method> <path> <body>" each.
//   std::string endpoint = LoopbackCollector::Get().SecureURL("/collect/first-report");
//   ... LoopbackCollector::Get().WaitForLines("first-report", 1)  // {"POST /HWStats.cgi os=..."}

#include "Tools/TestSupport/SharedLoopbackServer.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

class LoopbackCollector : public SharedLoopbackServer<LoopbackCollector>
{
    friend SharedLoopbackServer<LoopbackCollector>;
    static LoopbackServerProcess::Options CollectorOptions()
    {
        LoopbackServerProcess::Options options;
        options.https = true;
        return options;
    }
    LoopbackCollector()
        : SharedLoopbackServer("orvex-collector", {ORVEX_SOURCE_DIR "/Tools/TestSupport/LoopbackRoutes/collector.py"},
                               CollectorOptions())
    {
    }

public:
    // The requests the case got so far, in arrival order.
    std::vector<std::string> Lines(const std::string& testCase) const
    {
        std::vector<std::string> lines;
        std::ifstream log(RootFolder() + "/collect-" + testCase + ".log");
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }
    // Waits (at most ten seconds) until the case got at least count requests; answers them. Pass
    // step, when given, is called between looks (a test that must poll its requests).
    template<typename Step>
    std::vector<std::string> WaitForLines(const std::string& testCase, size_t count, Step step) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::string> lines = Lines(testCase);
        while (lines.size() < count && std::chrono::steady_clock::now() < end)
        {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lines = Lines(testCase);
        }
        return lines;
    }
    std::vector<std::string> WaitForLines(const std::string& testCase, size_t count) const
    {
        return WaitForLines(testCase, count, [] {});
    }
};
