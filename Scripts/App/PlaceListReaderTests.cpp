/*
 * Feeds reply texts to ReadPlaceList and compares the kept places, the counts and whether an error
 * was set. A table covers the line between entries that are skipped and replies that fail as a
 * whole, and a generated long list covers the maximum. No server or engine is needed, since the
 * reader works on text alone.
 */
#include "Scripts/App/PlaceListReader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace PlaceListReaderTests
{
using OrvexApp::ReadPlaceList;
using Coordinates = std::vector<std::pair<double, double>>;

Coordinates PlacesOf(const OrvexApp::PlaceListReading& read)
{
    // Pairs can be compared and printed by googletest as they are, while Place has no comparison
    // of its own. The order of the list is kept, so the order is tested too.
    Coordinates places;
    for (const OrvexApp::PlaceListReading::Place& place : read.places)
        places.emplace_back(place.longitude, place.latitude);
    return places;
}

// Entries whose coordinates are no usable numbers cost themselves only; only a reply that is no
// JSON or has no list is refused.
TEST(PlaceListReader, BadEntriesAreSkippedAndOnlyABadReplyFails)
{
    struct Case
    {
        const char* name;
        std::string reply;
        Coordinates places;
        size_t skipped;
        bool fails;
    };
    // In the second case nine objects have a bad coordinate and four elements are no objects,
    // which gives 13. In the third, 350 becomes -10 and -190 becomes 170, while -360.5 is more
    // than a turn away and skipped.
    const Case cases[] = {
        {"numbers, texts, escapes and other members",
         R"({"other": {"places": [0]}, "places": [{"longitude": 1.5, "latitude": -2, "name": "a \"b\" \u00e9"},
            {"latitude": " 4 ", "extra": [[{}], null, true], "longitude": "3"}]})",
         {{1.5, -2.0}, {3.0, 4.0}},
         0,
         false},
        {"numbers beyond a double, null, texts that are no number, nesting, off the globe",
         R"({"places": [{"longitude": 1e999, "latitude": 1}, {"longitude": null, "latitude": 1},
            {"longitude": 1, "latitude": -1e999}, {"longitude": "NaN", "latitude": 1}, {"longitude": "inf", "latitude": 1},
            {"longitude": [1], "latitude": 1}, {"longitude": {"x": 1}, "latitude": 1}, {"longitude": 1, "latitude": 90.5},
            {"longitude": true, "latitude": 1}, null, 7, "text", [], {"longitude": 5, "latitude": 6}]})",
         {{5.0, 6.0}},
         13,
         false},
        {"longitudes beyond a turn are skipped, those within one are brought onto the globe",
         R"({"places": [{"longitude": 1e9, "latitude": 10}, {"longitude": 1e308, "latitude": -0},
            {"longitude": -360.5, "latitude": 1}, {"longitude": 123456789012345678901234567890, "latitude": 1},
            {"longitude": 350, "latitude": 1}, {"longitude": -190, "latitude": 2}, {"longitude": -0, "latitude": 90},
            {"longitude": 180, "latitude": -90}]})",
         {{-10.0, 1.0}, {170.0, 2.0}, {0.0, 90.0}, {180.0, -90.0}},
         4,
         false},
        {"an empty list", R"({"places": []})", {}, 0, false},
        {"no list member", R"({"other": []})", {}, 0, true},
        {"a list that is no list", R"({"places": null})", {}, 0, true},
        {"cut short", R"({"places": [{"longitude": 1, "latitude": 2})", {}, 0, true},
        {"no object", R"([{"longitude": 1, "latitude": 2}])", {}, 0, true},
        {"more after the object", R"({"places": []} {})", {}, 0, true},
        {"a bad number", R"({"places": [{"longitude": 1.e5, "latitude": 2}]})", {}, 0, true},
        {"nested beyond the bound",
         R"({"places": [)" + std::string(100, '[') + std::string(100, ']') + "]}",
         {},
         0,
         true},
        {"empty", "", {}, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const OrvexApp::PlaceListReading read = ReadPlaceList(c.reply, "places", "longitude", "latitude", 1000);
        EXPECT_EQ(c.fails, !read.error.empty()) << read.error;
        // Checked for failing replies too: the one cut short has already read a good place, so the
        // empty result shows that it was discarded. The expected numbers are exact in a double,
        // and -0 compares equal to 0.
        EXPECT_EQ(c.places, PlacesOf(read));
        EXPECT_EQ(c.skipped, read.skipped);
    }
}

// Past the bound the entries are counted, not kept, and the bad ones among them still counted as such.
TEST(PlaceListReader, PlacesBeyondTheBoundAreCountedButNotKept)
{
    std::string reply = R"({"places": [)";
    // The bad entry is number 1500, past the maximum of 1000, so it is counted as skipped only if
    // entries are still examined after the places are full.
    for (int i = 0; i < 2000; ++i)
        reply += (i > 0 ? ", " : "") +
                 std::string(i == 1500 ? R"({"longitude": null})" : R"({"longitude": 1, "latitude": 2})");
    reply += "]}";
    const OrvexApp::PlaceListReading read = ReadPlaceList(reply, "places", "longitude", "latitude", 1000);
    EXPECT_TRUE(read.error.empty()) << read.error;
    EXPECT_EQ(1000U, read.places.size());
    // 1000 kept, 1 skipped and 999 good ones counted only make up the 2000.
    EXPECT_EQ(2000U, read.entries);
    EXPECT_EQ(1U, read.skipped);
    // A maximum of zero keeps nothing, not even the first place.
    EXPECT_EQ(0U, ReadPlaceList(reply, "places", "longitude", "latitude", 0).places.size());
}
} // namespace PlaceListReaderTests
