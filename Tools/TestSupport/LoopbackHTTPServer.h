#pragma once
// Test support: the loopback HTTP(S) server with the web request tests' routes
// (Tools/TestSupport/LoopbackRoutes/web.py) and the fault routes, started on first use (with a
// self-signed certificate for 127.0.0.1 made by openssl into its temporary folder) and stopped,
// with the folder removed, when the test program's environment tears down. Tests that need it call
// LoopbackHTTPServer::Get(); a server that cannot start fails those tests.
//   std::string url = LoopbackHTTPServer::Get().URL("/length/100");
//   std::string flaky = LoopbackHTTPServer::Get().URL("/fault/flaky/1/length/100?case=retry");

#include "Tools/TestSupport/LoopbackServerProcess.h"

#include <gtest/gtest.h>

#include <string>

class LoopbackHTTPServer
{
public:
    static LoopbackHTTPServer& Get()
    {
        static LoopbackHTTPServer* s_Server = [] {
            LoopbackHTTPServer* server = new LoopbackHTTPServer();
            ::testing::AddGlobalTestEnvironment(new Stopper(server));
            server->m_Process.Start();
            return server;
        }();
        return *s_Server;
    }

    // The bytes the length, chunked, close and slow routes send: "0123456789" repeated.
    static std::string Pattern(size_t n)
    {
        std::string text;
        while (text.size() < n)
            text += "0123456789";
        text.resize(n);
        return text;
    }

    bool IsRunning() const { return m_Process.IsRunning(); }
    std::string URL(const std::string& path) const { return m_Process.URL(path); }
    std::string SecureURL(const std::string& path) const { return m_Process.SecureURL(path); }
    // The second plain http listener: the same routes at another origin (another port).
    std::string OtherOriginURL(const std::string& path) const { return m_Process.OtherOriginURL(path); }
    std::string ClosedPortURL(const std::string& path) const { return m_Process.ClosedPortURL(path); }
    // The certificate the HTTPS side presents (PEM), and the folder /file serves from.
    const std::string& CertificatePath() const { return m_Process.CertificatePath(); }
    const std::string& RootFolder() const { return m_Process.RootFolder(); }

    void Stop() { m_Process.Stop(); }

private:
    struct Stopper : ::testing::Environment
    {
        explicit Stopper(LoopbackHTTPServer* server) : server(server) {}
        void TearDown() override { server->Stop(); }
        LoopbackHTTPServer* server;
    };

    static LoopbackServerProcess::Options WebOptions()
    {
        LoopbackServerProcess::Options options;
        options.https = true;
        options.otherOrigin = true;
        options.closedPort = true;
        return options;
    }

    LoopbackServerProcess m_Process{
        "orvex-loopback", {ORVEX_SOURCE_DIR "/Tools/TestSupport/LoopbackRoutes/web.py"}, WebOptions()};
};
