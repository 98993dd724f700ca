#pragma once
// Test support: the loopback HTTP(S) server of LoopbackHTTPServer.py, started on first use (with a
// self-signed certificate for 127.0.0.1 made by openssl into a temporary folder) and stopped, with
// the folder removed, when the test program's environment tears down. Tests that need it call
// LoopbackHTTPServer::Get(); a server that cannot start fails those tests.
//   std::string url = LoopbackHTTPServer::Get().URL("/length/100");

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef ORVEX_SOURCE_DIR
#error "LoopbackHTTPServer.h needs ORVEX_SOURCE_DIR (the source tree) defined for its test program"
#endif

extern char** environ;

class LoopbackHTTPServer
{
public:
    static LoopbackHTTPServer& Get()
    {
        static LoopbackHTTPServer* s_Server = [] {
            LoopbackHTTPServer* server = new LoopbackHTTPServer();
            ::testing::AddGlobalTestEnvironment(new Stopper(server));
            server->Start();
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

    bool IsRunning() const { return m_Pid > 0 && m_HttpPort > 0; }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_HttpPort) + path; }
    std::string SecureURL(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(m_HttpsPort) + path;
    }
    // The second plain http listener: the same routes at another origin (another port).
    std::string OtherOriginURL(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_OtherPort) + path;
    }
    std::string ClosedPortURL(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_ClosedPort) + path;
    }
    // The certificate the HTTPS side presents (PEM), and the folder /file serves from.
    const std::string& CertificatePath() const { return m_Certificate; }
    const std::string& RootFolder() const { return m_Folder; }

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
        explicit Stopper(LoopbackHTTPServer* server) : server(server) {}
        void TearDown() override { server->Stop(); }
        LoopbackHTTPServer* server;
    };

    static int Run(const std::vector<std::string>& arguments, int input, int output)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, 0);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    void Start()
    {
        char folder[] = "/tmp/orvex-loopback-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        m_Folder = folder;
        m_Certificate = m_Folder + "/cert.pem";
        const std::string key = m_Folder + "/key.pem";
        const pid_t openssl =
            Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", m_Certificate,
                 "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                -1, -1);
        int status = -1;
        if (openssl > 0)
            waitpid(openssl, &status, 0);
        const bool haveCertificate = status == 0;

        int toServer[2], fromServer[2];
        if (pipe2(toServer, O_CLOEXEC) != 0 || pipe2(fromServer, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> arguments = {"python3", ORVEX_SOURCE_DIR "/Tools/TestSupport/LoopbackHTTPServer.py",
                                              "--root", m_Folder};
        if (haveCertificate)
            arguments.insert(arguments.end(), {"--cert", m_Certificate, "--key", key});
        m_Pid = Run(arguments, toServer[0], fromServer[1]);
        close(toServer[0]);
        close(fromServer[1]);
        m_ToServer = toServer[1];
        FILE* lines = fdopen(fromServer[0], "r");
        char line[128];
        while (lines != nullptr && fgets(line, sizeof(line), lines) != nullptr)
        {
            int port = 0;
            if (std::sscanf(line, "http %d", &port) == 1)
                m_HttpPort = port;
            else if (std::sscanf(line, "https %d", &port) == 1)
                m_HttpsPort = port;
            else if (std::sscanf(line, "other %d", &port) == 1)
                m_OtherPort = port;
            else if (std::sscanf(line, "closed %d", &port) == 1)
            {
                m_ClosedPort = port;
                break;
            }
        }
        if (lines != nullptr)
            fclose(lines);
    }

    pid_t m_Pid = -1;
    int m_ToServer = -1;
    int m_HttpPort = 0;
    int m_HttpsPort = 0;
    int m_OtherPort = 0;
    int m_ClosedPort = 0;
    std::string m_Folder;
    std::string m_Certificate;
};
