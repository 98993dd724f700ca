/*
 * Checks the payload reader and parser against the seed files in ORVEX_REMOTE_NOTIFICATION_SEEDS.
 * The first test feeds each seed's text straight to the JSON reader and parses what it accepts;
 * the second goes through ReadRemoteNotificationFile and its refusals.
 */
#include "Platform/UIKit/RemoteNotificationPayload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace RemoteNotificationPayloadTests
{
// The fuzz target's seeds read as it reads them: each is refused with a sentence or parsed.
TEST(RemoteNotificationPayload, TheFuzzSeedsAreReadOrRefusedWithASentence)
{
    int read = 0;
    int refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ORVEX_REMOTE_NOTIFICATION_SEEDS))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        // The parentheses around the first iterator keep this from being read as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        PropertyList payload;
        std::string error;
        if (ReadPropertyListJSON(text.data(), text.size(), payload, error))
        {
            ++read;
            const RemoteNotificationRecord record = ParseRemoteNotification(payload);
            EXPECT_TRUE(record.userInfo.Is(PropertyList::kNull) || record.userInfo.Is(PropertyList::kDictionary));
        }
        else
        {
            ++refused;
            EXPECT_FALSE(error.empty()) << entry.path();
        }
    }
    // The counts cover the whole directory, so a seed added or removed there changes them.
    EXPECT_EQ(3, read);
    EXPECT_EQ(1, refused);
}
// A payload kept in a file: read within the limits; a larger file is refused before it is read.
TEST(RemoteNotificationPayload, APayloadFileIsReadWithinItsLimits)
{
    const std::string seed = std::string(ORVEX_REMOTE_NOTIFICATION_SEEDS) + "/alert-text.json";
    PropertyList payload;
    std::string error;
    // Asserted rather than expected, as the parse below needs the payload.
    ASSERT_TRUE(ReadRemoteNotificationFile(seed, payload, error)) << error;
    EXPECT_EQ("Tile ready", ParseRemoteNotification(payload).alertBody);
    PropertyListLimits small;
    small.maxBytes = 16;
    EXPECT_FALSE(ReadRemoteNotificationFile(seed, payload, error, small));
    EXPECT_EQ("The payload is longer than 16 bytes.", error);
    // A directory may fail at the opening or at the regular file check, so only the refusal is
    // tested, not its sentence.
    EXPECT_FALSE(ReadRemoteNotificationFile(ORVEX_REMOTE_NOTIFICATION_SEEDS, payload, error));
    EXPECT_FALSE(ReadRemoteNotificationFile("/nonexistent/payload.json", payload, error));
    EXPECT_EQ("The payload file \"/nonexistent/payload.json\" cannot be opened.", error);
}
} // namespace RemoteNotificationPayloadTests
