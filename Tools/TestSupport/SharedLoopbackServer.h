#pragma once
// Test support: the loopback server a whole test program shares, over the route files its class
// names (and the fault routes every server has). Started on first use, stopped with its folder
// removed when the program's test environment tears down; a server that cannot start fails the
// tests that use it. A server of the test support or of a subsystem's Testing folder is one class
// over this one, with its route files and what its tests ask of it:
//
//   class TileServer : public SharedLoopbackServer<TileServer>
//   {
//       friend SharedLoopbackServer<TileServer>;
//       TileServer() : SharedLoopbackServer("orvex-tiles", {ORVEX_SOURCE_DIR "/Scripts/Map/Testing/TileServer.py"}) {}
//   public:
//       int Hits(const std::string& path) const;   // read from RootFolder()
//   };
//   std::string url = TileServer::Get().URL("/tiles/2/1/3.png");

#include "Tools/TestSupport/LoopbackServerProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

template<typename Server>
class SharedLoopbackServer
{
public:
    static Server& Get()
    {
        static Server* s_Server = [] {
            Server* server = new Server();
            ::testing::AddGlobalTestEnvironment(new Stopper(server));
            server->m_Process.Start();
            return server;
        }();
        return *s_Server;
    }

    bool IsRunning() const { return m_Process.IsRunning(); }
    std::string URL(const std::string& path) const { return m_Process.URL(path); }
    // The listeners the options asked for: HTTPS with its certificate (PEM), a second plain
    // listener with the same routes at another origin, a port nothing listens on.
    std::string SecureURL(const std::string& path) const { return m_Process.SecureURL(path); }
    std::string OtherOriginURL(const std::string& path) const { return m_Process.OtherOriginURL(path); }
    std::string ClosedPortURL(const std::string& path) const { return m_Process.ClosedPortURL(path); }
    const std::string& CertificatePath() const { return m_Process.CertificatePath(); }
    // The server's temporary folder, where its routes read and write.
    const std::string& RootFolder() const { return m_Process.RootFolder(); }

    void Stop() { m_Process.Stop(); }

protected:
    SharedLoopbackServer(std::string folderName, std::vector<std::string> routeFiles,
                         LoopbackServerProcess::Options options = {})
        : m_Process(std::move(folderName), std::move(routeFiles), std::move(options))
    {
    }

private:
    struct Stopper : ::testing::Environment
    {
        explicit Stopper(Server* server) : server(server) {}
        void TearDown() override { server->Stop(); }
        Server* server;
    };

    LoopbackServerProcess m_Process;
};
