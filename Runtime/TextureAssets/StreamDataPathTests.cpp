/*
 * Checks ResolveStreamDataPath with a table of stream path, carrier path and expected answer,
 * where an empty answer means refused. The accepted rows cover carriers inside an archive, in a
 * folder and with a bare name.
 */
#include "Runtime/TextureAssets/StreamDataPath.h"

#include <gtest/gtest.h>

TEST(StreamDataPath, SideFilesResolveOnlyInsideWhatCarriedTheObject)
{
    struct Case
    {
        const char* stream;
        const char* carrier;
        const char* expected;
    };
    // A matching archive root is not enough: "archive:/CAB-1/../CAB-2/x" shares the carrier's root
    // and is turned down for the "../CAB-2/x" that follows it.
    const Case cases[] = {
        {"CAB-1.resS", "archive:/CAB-1/CAB-1", "archive:/CAB-1/CAB-1.resS"},
        {"archive:/CAB-1/CAB-1.resS", "archive:/CAB-1/CAB-1", "archive:/CAB-1/CAB-1.resS"},
        {"sub/tiles.resS", "sharedassets0.assets", "sub/tiles.resS"},
        {"level0.resS", "Scenes/level0", "Scenes/level0.resS"},
        {"tiles.resS", "/data/player/sharedassets0.assets", "/data/player/tiles.resS"},
        // Refused: another archive, absolute paths, schemes, parent folders, empty parts.
        {"archive:/CAB-2/CAB-2.resS", "archive:/CAB-1/CAB-1", ""},
        {"archive:/CAB-1/CAB-1.resS", "sharedassets0.assets", ""},
        {"archive:/CAB-1/../CAB-2/x", "archive:/CAB-1/CAB-1", ""},
        {"/etc/passwd", "archive:/CAB-1/CAB-1", ""},
        {"\\\\server\\share", "sharedassets0.assets", ""},
        {"../outside.resS", "sharedassets0.assets", ""},
        {"sub/../../outside.resS", "archive:/CAB-1/CAB-1", ""},
        {"sub\\..\\x", "sharedassets0.assets", ""},
        {"file:///etc/passwd", "sharedassets0.assets", ""},
        {"mem:/x", "sharedassets0.assets", ""},
        {"C:/x", "sharedassets0.assets", ""},
        {"a//b", "sharedassets0.assets", ""},
        {"", "sharedassets0.assets", ""},
    };
    // All rows share one test, so a failure prints both paths to tell which row broke.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ResolveStreamDataPath(c.stream, c.carrier)) << c.stream << " from " << c.carrier;
}
