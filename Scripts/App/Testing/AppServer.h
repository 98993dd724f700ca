#pragma once
// Test support: the loopback server with the routes of AppServer.py (and the fault routes) for
// the application's web services, serving replies the test writes into its temporary folder.
// Started on first use and stopped (the folder removed) when the test program's environment tears
// down.
//   AppServer::Get().SetReply("places.json", R"({"places":[]})");
//   AppSettings::Set(AppSettings::kPlaceListUrl, AppServer::Get().URL("/reply/places.json"));
//   AppSettings::Set(AppSettings::kSubmissionUrl, AppServer::Get().URL("/echo/submit"));
//   ... AppServer::Get().TakePosts("submit") == {"text=hi&longitude=0&latitude=0"}

#include "Tools/TestSupport/SharedLoopbackServer.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class AppServer : public SharedLoopbackServer<AppServer>
{
    friend SharedLoopbackServer<AppServer>;
    AppServer() : SharedLoopbackServer("orvex-app-replies", {ORVEX_SOURCE_DIR "/Scripts/App/Testing/AppServer.py"}) {}

public:
    void SetReply(const std::string& name, const std::string& body) const
    {
        std::ofstream file(RootFolder() + "/" + name, std::ios::binary | std::ios::trunc);
        file << body;
    }

    // The bodies posted to /echo/<name> or /fail/<name>, one per element, oldest first; a body
    // read is forgotten.
    std::vector<std::string> TakePosts(const std::string& name) const
    {
        std::vector<std::string> posts;
        const std::string path = RootFolder() + "/" + name + ".post";
        std::ifstream file(path, std::ios::binary);
        for (std::string line; std::getline(file, line);)
            posts.push_back(line);
        file.close();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return posts;
    }
};
