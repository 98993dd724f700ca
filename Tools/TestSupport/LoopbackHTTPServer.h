#pragma once
// Test support: the loopback HTTP(S) server with the web request tests' routes
// (Tools/TestSupport/LoopbackRoutes/web.py) and the fault routes, started on first use (with a
// self-signed certificate for 127.0.0.1 made by openssl into its temporary folder) and stopped,
// with the folder removed, when the test program's environment tears down. Tests that need it call
// LoopbackHTTPServer::Get(); a server that cannot start fails those tests.
//   std::string url = LoopbackHTTPServer::Get().URL("/length/100");
//   std::string flaky = LoopbackHTTPServer::Get().URL("/fault/flaky/1/length/100?case=retry");

#include "Tools/TestSupport/SharedLoopbackServer.h"

#include <string>

class LoopbackHTTPServer : public SharedLoopbackServer<LoopbackHTTPServer>
{
    friend SharedLoopbackServer<LoopbackHTTPServer>;
    static LoopbackServerProcess::Options WebOptions()
    {
        LoopbackServerProcess::Options options;
        options.https = true;
        options.otherOrigin = true;
        options.closedPort = true;
        return options;
    }
    LoopbackHTTPServer()
        : SharedLoopbackServer("orvex-loopback", {ORVEX_SOURCE_DIR "/Tools/TestSupport/LoopbackRoutes/web.py"},
                               WebOptions())
    {
    }

public:
    // The bytes the length, chunked, close and slow routes send: "0123456789" repeated.
    static std::string Pattern(size_t n)
    {
        std::string text;
        while (text.size() < n)
            text += "0123456789";
        text.resize(n);
        return text;
    }
};
