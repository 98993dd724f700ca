#pragma once
// Test support: the loopback server with the tile routes of TileServer.py (and the fault routes)
// over a generated z/x/y tree of PNG tiles in a temporary folder, started on first use and stopped
// (the folder removed) when the test program's environment tears down. It logs every request, so
// a test can tell whether a tile came over HTTP, and keeps the most requests it handled at once.
//   std::string url = TileServer::Get().URL("/tiles/2/1/3.png");
//   EXPECT_EQ(1, TileServer::Get().Hits("/tiles/2/1/3.png"));

#include "Tools/TestSupport/SharedLoopbackServer.h"

#include <fstream>
#include <string>
#include <vector>

class TileServer : public SharedLoopbackServer<TileServer>
{
    friend SharedLoopbackServer<TileServer>;
    TileServer() : SharedLoopbackServer("orvex-tiles", {ORVEX_SOURCE_DIR "/Scripts/Map/Testing/TileServer.py"}) {}

public:
    // How often the path (with its query) was requested so far.
    int Hits(const std::string& path) const
    {
        std::ifstream log(RootFolder() + "/requests.log");
        int hits = 0;
        for (std::string line; std::getline(log, line);)
            hits += line == path ? 1 : 0;
        return hits;
    }
    // The most requests with the "case" query parameter the server handled at the same time.
    int MaxInFlight(const std::string& caseName) const
    {
        std::ifstream file(RootFolder() + "/max-in-flight-" + caseName);
        int count = 0;
        file >> count;
        return count;
    }
    // The bytes of a tile of the generated tree.
    std::vector<unsigned char> TileBytes(int z, int x, int y) const
    {
        std::ifstream file(RootFolder() + "/tiles/" + std::to_string(z) + "/" + std::to_string(x) + "/" +
                               std::to_string(y) + ".png",
                           std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
    }
};
