#pragma once
// Test support: one process of the loopback HTTP(S) server (Tools/TestSupport/LoopbackHTTPServer.py)
// serving the route files it is given, on 127.0.0.1 with ephemeral ports, over a temporary folder
// of its own. The server ends when this object stops it or when the test program ends (its
// standard input closes). The fault routes (/fault/...) come with every server.
//
//   LoopbackServerProcess server("orvex-faults", {ORVEX_SOURCE_DIR "/Scripts/Map/Testing/TileServer.py"});
//   server.Start();
//   std::string url = server.URL("/fault/flaky/1/tiles/2/1/3.png?case=" + caseName);
//
// A route is added by writing its handler into a route file's ROUTES table (see the server's
// description); a new service is a new route file handed to a server here.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef ORVEX_SOURCE_DIR
#error "LoopbackServerProcess.h needs ORVEX_SOURCE_DIR (the source tree) defined for its test program"
#endif

extern char** environ;

class LoopbackServerProcess
{
public:
    struct Options
    {
        bool https = false;                // a listener with a self-signed certificate for 127.0.0.1
        bool otherOrigin = false;          // a second plain listener: the same routes at another port
        bool closedPort = false;           // a port nothing listens on
        std::vector<std::string> settings; // "name=value" for the route files' set-up
    };

    LoopbackServerProcess(std::string folderName, std::vector<std::string> routeFiles, Options options)
        : m_FolderName(std::move(folderName)), m_RouteFiles(std::move(routeFiles)), m_Options(std::move(options))
    {
    }
    LoopbackServerProcess(std::string folderName, std::vector<std::string> routeFiles)
        : LoopbackServerProcess(std::move(folderName), std::move(routeFiles), Options())
    {
    }
    ~LoopbackServerProcess() { Stop(); }
    LoopbackServerProcess(const LoopbackServerProcess&) = delete;
    LoopbackServerProcess& operator=(const LoopbackServerProcess&) = delete;

    // Makes the folder (and the certificate), starts the server and waits for its ports.
    bool Start()
    {
        char folder[256];
        std::snprintf(folder, sizeof(folder), "/tmp/%s-XXXXXX", m_FolderName.c_str());
        if (mkdtemp(folder) == nullptr)
            return false;
        m_Folder = folder;
        const std::string server = ORVEX_SOURCE_DIR "/Tools/TestSupport/LoopbackHTTPServer.py";
        std::vector<std::string> arguments = {"python3", "-B", server, "--root", m_Folder, "--routes"};
        arguments.insert(arguments.end(), m_RouteFiles.begin(), m_RouteFiles.end());
        if (m_Options.https && MakeCertificate())
            arguments.insert(arguments.end(), {"--cert", m_Certificate, "--key", m_Folder + "/key.pem"});
        if (m_Options.otherOrigin)
            arguments.push_back("--other");
        if (m_Options.closedPort)
            arguments.push_back("--closed");
        for (const std::string& setting : m_Options.settings)
            arguments.insert(arguments.end(), {"--set", setting});

        int toServer[2], fromServer[2];
        if (pipe2(toServer, O_CLOEXEC) != 0)
            return false;
        if (pipe2(fromServer, O_CLOEXEC) != 0)
        {
            close(toServer[0]);
            close(toServer[1]);
            return false;
        }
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
                m_ClosedPort = port;
            else if (std::strncmp(line, "ready", 5) == 0)
                break;
        }
        if (lines != nullptr)
            fclose(lines);
        return IsRunning();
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
        m_HttpPort = m_HttpsPort = m_OtherPort = m_ClosedPort = 0;
    }

    bool IsRunning() const { return m_Pid > 0 && m_HttpPort > 0; }
    std::string URL(const std::string& path) const { return Origin("http", m_HttpPort) + path; }
    std::string SecureURL(const std::string& path) const { return Origin("https", m_HttpsPort) + path; }
    std::string OtherOriginURL(const std::string& path) const { return Origin("http", m_OtherPort) + path; }
    std::string ClosedPortURL(const std::string& path) const { return Origin("http", m_ClosedPort) + path; }
    // The certificate the HTTPS side presents (PEM): what a verifying client trusts.
    const std::string& CertificatePath() const { return m_Certificate; }
    // The folder the route files serve from and write into.
    const std::string& RootFolder() const { return m_Folder; }

private:
    static std::string Origin(const char* scheme, int port)
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
    }

    static pid_t Run(const std::vector<std::string>& arguments, int input, int output)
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

    bool MakeCertificate()
    {
        const std::string certificate = m_Folder + "/cert.pem";
        const pid_t openssl =
            Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", m_Folder + "/key.pem", "-out",
                 certificate, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                -1, -1);
        int status = -1;
        if (openssl > 0)
            waitpid(openssl, &status, 0);
        if (status != 0)
            return false;
        m_Certificate = certificate;
        return true;
    }

    std::string m_FolderName;
    std::vector<std::string> m_RouteFiles;
    Options m_Options;
    pid_t m_Pid = -1;
    int m_ToServer = -1;
    int m_HttpPort = 0;
    int m_HttpsPort = 0;
    int m_OtherPort = 0;
    int m_ClosedPort = 0;
    std::string m_Folder;
    std::string m_Certificate;
};
