#pragma once
// Test support: the loopback tile server of TileServer.py over a generated z/x/y tree of PNG tiles
// in a temporary folder, started on first use and stopped (the folder removed) when the test
// program's environment tears down. It logs every request, so a test can tell whether a tile came
// over HTTP, and keeps the most requests it handled at once.
//   std::string url = TileServer::Get().URL("/tiles/2/1/3.png");
//   EXPECT_EQ(1, TileServer::Get().Hits("/tiles/2/1/3.png"));

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef ORVEX_SOURCE_DIR
#error "TileServer.h needs ORVEX_SOURCE_DIR (the source tree) defined for its test program"
#endif

extern char** environ;

class TileServer
{
public:
    static TileServer& Get()
    {
        static TileServer* s_Server = [] {
            TileServer* server = new TileServer();
            ::testing::AddGlobalTestEnvironment(new Stopper(server));
            server->Start();
            return server;
        }();
        return *s_Server;
    }

    bool IsRunning() const { return m_Pid > 0 && m_Port > 0; }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    const std::string& RootFolder() const { return m_Folder; }

    // How often the path (with its query) was requested so far.
    int Hits(const std::string& path) const
    {
        std::ifstream log(m_Folder + "/requests.log");
        int hits = 0;
        for (std::string line; std::getline(log, line);)
            hits += line == path ? 1 : 0;
        return hits;
    }
    // The most requests with the "case" query parameter the server handled at the same time.
    int MaxInFlight(const std::string& caseName) const
    {
        std::ifstream file(m_Folder + "/max-in-flight-" + caseName);
        int count = 0;
        file >> count;
        return count;
    }
    // The bytes of a tile of the generated tree.
    std::vector<unsigned char> TileBytes(int z, int x, int y) const
    {
        std::ifstream file(m_Folder + "/tiles/" + std::to_string(z) + "/" + std::to_string(x) + "/" +
                               std::to_string(y) + ".png",
                           std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
    }

    void Stop()
    {
        if (m_ToServer >= 0)
            close(m_ToServer);
        m_ToServer = -1;
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            int status = 0;
            waitpid(m_Pid, &status, 0);
            m_Pid = -1;
        }
        if (!m_Folder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_Folder, ignored);
            m_Folder.clear();
        }
    }

private:
    struct Stopper : ::testing::Environment
    {
        explicit Stopper(TileServer* server) : server(server) {}
        void TearDown() override { server->Stop(); }
        TileServer* server;
    };

    void Start()
    {
        char folder[] = "/tmp/orvex-tiles-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        m_Folder = folder;
        int toServer[2], fromServer[2];
        if (pipe2(toServer, O_CLOEXEC) != 0 || pipe2(fromServer, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> arguments = {"python3", ORVEX_SOURCE_DIR "/Scripts/Map/Testing/TileServer.py",
                                              "--root", m_Folder};
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        m_Pid = pid;
        close(toServer[0]);
        close(fromServer[1]);
        m_ToServer = toServer[1];
        FILE* lines = fdopen(fromServer[0], "r");
        char line[128];
        while (lines != nullptr && fgets(line, sizeof(line), lines) != nullptr)
        {
            int port = 0;
            if (std::sscanf(line, "http %d", &port) == 1)
            {
                m_Port = port;
                break;
            }
        }
        if (lines != nullptr)
            fclose(lines);
    }

    pid_t m_Pid = -1;
    int m_ToServer = -1;
    int m_Port = 0;
    std::string m_Folder;
};
