/*
 * Builds a real archive and loose files in a temporary folder, then checks which of the two serves
 * a path before, during and after a mount. The failing mounts run first, because they must leave
 * nothing mounted for the successful one. Console text is compared along the way, so the order of
 * the steps and of the log clearing matters.
 */
#include "Runtime/Player/PlayerDataArchive.h"

#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace PlayerDataArchiveTestsDetail
{
// An LZ4 archive with one serialized-file node "level0" holding the text.
bool WriteArchive(const std::string& path, const std::string& level0)
{
    ArchiveStorageWriter writer;
    // The single node starts at offset 0 and spans the whole text; the chain of calls stops at the
    // first failure.
    return writer.Begin(path.c_str(), true, false) && writer.BeginChunkedBlock(kCompressionLz4, 1, 64) &&
           writer.AddData(level0.data(), level0.size()) &&
           writer.AddNode("level0", kArchiveNodeSerializedFile, 0, level0.size()) && writer.Finish(nullptr);
}

std::string ReadText(const std::string& path)
{
    std::string text;
    // A failed read gives a marker that equals none of the expected texts, so it shows up in the
    // comparison.
    return ReadStringFromFile(&text, path) ? text : std::string("<unreadable>");
}
} // namespace PlayerDataArchiveTestsDetail

TEST(PlayerDataArchive, IsLookedUpBeforeTheDiskUntilUnmounted)
{
    using namespace PlayerDataArchiveTestsDetail;
    TestTemporaryFolder folder;
    const std::string data = folder.Path("Data");
    const std::string archive = data + "/data.orvex3d";
    ASSERT_TRUE(CreateDirectoryRecursive(data));
    ASSERT_TRUE(WriteArchive(archive, "from the archive"));
    // The same name exists in the archive with other text, so the text read tells which source
    // answered. The lengths leave out the terminating null: "from the disk" is 13 bytes.
    ASSERT_TRUE(WriteBytesToFile("from the disk", 13, data + "/level0"));
    ASSERT_TRUE(WriteBytesToFile("disk only", 9, data + "/other.txt"));
    ASSERT_TRUE(WriteBytesToFile("not an archive", 14, data + "/broken.orvex3d"));

    LogCapture log;
    log.ExpectError("Unable to read header from archive file: " + data + "/broken.orvex3d");
    EXPECT_FALSE(MountPlayerDataArchive(data.c_str(), (data + "/missing.orvex3d").c_str()))
        << "a missing archive is skipped";
    EXPECT_EQ("", log.ConsoleText()) << "quietly";
    EXPECT_FALSE(MountPlayerDataArchive(data.c_str(), (data + "/broken.orvex3d").c_str()));
    EXPECT_NE(std::string::npos,
              log.ConsoleText().find("Failed to install Player data archive: " + data + "/broken.orvex3d!\n"));
    // Without this the exact comparison after the second mount would also see the failed install's
    // line.
    log.Clear();

    ASSERT_TRUE(MountPlayerDataArchive(data.c_str(), archive.c_str()));
    EXPECT_EQ("from the archive", ReadText(data + "/level0")) << "the archive comes first";
    EXPECT_EQ("disk only", ReadText(data + "/other.txt")) << "the disk comes second";
    EXPECT_FALSE(MountPlayerDataArchive(data.c_str(), archive.c_str()));
    EXPECT_EQ("Player data archive is already mounted!\n", log.ConsoleText());

    UnmountPlayerDataArchive();
    EXPECT_EQ("from the disk", ReadText(data + "/level0")) << "the disk serves alone again";
    // With nothing mounted, a repeated unmount has to return without touching the handlers.
    UnmountPlayerDataArchive();
}
