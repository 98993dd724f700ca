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
    EXPECT_EQ(3, read);
    EXPECT_EQ(1, refused);
}
} // namespace RemoteNotificationPayloadTests
