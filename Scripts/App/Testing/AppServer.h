#pragma once
// Test support: the loopback server of AppServer.py for the application's web services, serving
// replies the test writes into its temporary folder. Started on first use and stopped (the folder
// removed) when the test program's environment tears down.
//   AppServer::Get().SetReply("places.json", R"({"places":[]})");
//   AppSettings::Set(AppSettings::kPlaceListUrl, AppServer::Get().URL("/reply/places.json"));
//   AppSettings::Set(AppSettings::kSubmissionUrl, AppServer::Get().URL("/echo/submit"));
//   ... AppServer::Get().TakePosts("submit") == {"text=hi&longitude=0&latitude=0"}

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
#error "AppServer.h needs ORVEX_SOURCE_DIR (the source tree) defined for its test program"
#endif

extern char** environ;

class AppServer
{
public:
    static AppServer& Get()
    {
        static AppServer* s_Server = [] {
            AppServer* server = new AppServer();
            ::testing::AddGlobalTestEnvironment(new Stopper(server));
            server->Start();
            return server;
        }();
        return *s_Server;
    }

    bool IsRunning() const { return m_Pid > 0 && m_Port > 0; }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

    void SetReply(const std::string& name, const std::string& body) const
    {
        std::ofstream file(m_Folder + "/" + name, std::ios::binary | std::ios::trunc);
        file << body;
    }

    // The bodies posted to /echo/<name> or /fail/<name>, one per element, oldest first; a body
    // read is forgotten.
    std::vector<std::string> TakePosts(const std::string& name) const
    {
        std::vector<std::string> posts;
        const std::string path = m_Folder + "/" + name + ".post";
        std::ifstream file(path, std::ios::binary);
        for (std::string line; std::getline(file, line);)
            posts.push_back(line);
        file.close();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return posts;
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
        explicit Stopper(AppServer* server) : server(server) {}
        void TearDown() override { server->Stop(); }
        AppServer* server;
    };

    void Start()
    {
        char folder[] = "/tmp/orvex-app-replies-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        m_Folder = folder;
        int toServer[2], fromServer[2];
        if (pipe2(toServer, O_CLOEXEC) != 0 || pipe2(fromServer, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> arguments = {"python3", ORVEX_SOURCE_DIR "/Scripts/App/Testing/AppServer.py", "--root",
                                              m_Folder};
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
