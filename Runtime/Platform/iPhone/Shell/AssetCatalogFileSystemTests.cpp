/*
 * Runs the "res:" handler against a temporary catalog folder on disk, checking naming, reading,
 * seeking, refused queries and sizes. The fixture points the process-wide catalog folder at the
 * temporary one and mounts its own handler. Tests can then go through FileAccessor, as engine code
 * does, or call the handler directly with a FileEntryData. The catalog folder and the mount are
 * both process state, so teardown has to undo them before the next test.
 */
#include "Runtime/Platform/iPhone/Shell/AssetCatalogFileSystem.h"

#include "Platform/UIKit/DataAsset.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace AssetCatalogFileSystemTests
{
// A catalog folder with "a" (the ten digits), "dir/b", a link to a file outside the catalog and the
// file outside it; the handler mounted on the process's file system for the test.
class AssetCatalogTest : public ::testing::Test
{
protected:
    // The folders come first because an output stream creates a file but not its parent folders.
    // The old catalog folder is read before it is replaced, so that TearDown can restore it.
    void SetUp() override
    {
        std::filesystem::create_directories(m_Folder.Path("catalog/dir"));
        Write("catalog/a", "0123456789");
        Write("catalog/dir/b", "bee");
        Write("outside", "secret");
        // The link's target exists, so a refusal of "res:link" cannot be put down to a dangling
        // link.
        std::filesystem::create_symlink(m_Folder.Path("outside"), m_Folder.Path("catalog/link"));
        m_PreviousFolder = DataAsset::GetCatalogFolder();
        DataAsset::SetCatalogFolder(m_Folder.Path("catalog"));
        GetFileSystem().MountHandler(&m_Handler);
    }
    // The file system was given the address of m_Handler, so the unmount has to happen here,
    // before the fixture's members are destroyed.
    void TearDown() override
    {
        GetFileSystem().UnmountHandler(&m_Handler);
        DataAsset::SetCatalogFolder(m_PreviousFolder);
    }

    // The temporary stream closes at the end of the statement, so the bytes are in the file on
    // return. Writing an existing name replaces its content.
    void Write(const std::string& relative, const std::string& text)
    {
        std::ofstream(m_Folder.Path(relative), std::ios::binary) << text;
    }

    // The whole file read through the engine's file API; "<none>" when it does not open.
    static std::string ReadAll(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kFilePermissionRead))
            return "<none>";
        // Sized to the reported length, then cut to the bytes actually read, so a short read shows
        // as shorter text and not as trailing zero bytes.
        std::string text(size_t(file.GetFileLength()), '\0');
        UInt64 read = 0;
        EXPECT_TRUE(file.Read(text.size(), text.data(), &read));
        text.resize(size_t(read));
        return text;
    }

    TestTemporaryFolder m_Folder;
    std::string m_PreviousFolder;
    AssetCatalogFileSystemHandler m_Handler{"res:"};
};

// Each path is tried twice, by opening it through the file system and by asking the handler
// whether it exists, and both must agree.
TEST_F(AssetCatalogTest, PathsNameAssetsInsideTheCatalogOnly)
{
    // Names are not normalised: "res:dir/../a" would lead back to an existing asset and is still
    // refused, and a doubled "/" is skipped only at the start of the name.
    const char* const kCases[][2] = {
        {"res:a", "0123456789"},   {"res:/a", "0123456789"}, {"res:///a", "0123456789"},   {"res:dir/b", "bee"},
        {"res:missing", "<none>"}, {"res:dir", "<none>"},    {"res:../outside", "<none>"}, {"res:dir/../a", "<none>"},
        {"res:./a", "<none>"},     {"res:dir//b", "<none>"}, {"res:link", "<none>"},
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c[1], ReadAll(c[0])) << c[0];
        FileEntryData entry(c[0]);
        EXPECT_EQ(std::string(c[1]) != "<none>", m_Handler.Exists(entry)) << c[0];
    }
    EXPECT_EQ("a", m_Handler.AssetName("res:///a"));
    EXPECT_EQ("res:/a", m_Handler.ToAbsolute("a"));
    EXPECT_TRUE(m_Handler.IsAbsolute("res:a"));
    EXPECT_FALSE(m_Handler.ClaimsPath("/res:a"));
}

TEST_F(AssetCatalogTest, ReadsStopAtTheEndAndSeeksStayWithinTheAsset)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open("res:a", kFilePermissionRead));
    char buffer[16] = {};
    // Starts at a value no read here can give, which shows that the call writes the count.
    UInt64 read = 99;
    // Ten bytes are asked for at 6 of 10, so 4 arrive. The position follows the read: 6 + 4 = 10.
    EXPECT_TRUE(file.ReadAt(6, 10, buffer, &read));
    EXPECT_EQ(4u, read);
    EXPECT_EQ("6789", std::string(buffer, 4));
    EXPECT_EQ(10u, file.Position());
    // Starting past the end is a successful read of nothing, not a failure.
    EXPECT_TRUE(file.ReadAt(12, 4, buffer, &read));
    EXPECT_EQ(0u, read);

    struct Case
    {
        SInt64 offset;
        // A plain int, so that the last row can pass 0, which is none of the three origins.
        int origin;
        bool succeeds;
        UInt64 position;
    };
    // The rows share one open file, and each starts where the one before left it: 3, then 3 + 2 =
    // 5, then 5 - 5 = 0. From the end, offset 4 gives 10 - 4 = 6, while 11 would give -1 and
    // leaves 6. Reordering the rows changes the expected positions.
    const Case kSeeks[] = {
        {3, kFileOriginBegin, true, 3},     {2, kFileOriginCurrent, true, 5},  {-5, kFileOriginCurrent, true, 0},
        {-1, kFileOriginCurrent, false, 0}, {4, kFileOriginEnd, true, 6},      {11, kFileOriginEnd, false, 6},
        {0, kFileOriginEnd, true, 10},      {11, kFileOriginBegin, false, 10}, {7, 0, true, 0},
    };
    for (const Case& c : kSeeks)
    {
        EXPECT_EQ(c.succeeds, file.Seek(c.offset, FileOrigin(c.origin))) << c.offset << " from " << c.origin;
        EXPECT_EQ(c.position, file.Position()) << c.offset << " from " << c.origin;
    }
    // The last seek ended at 0, so this reads the first three digits.
    EXPECT_TRUE(file.Read(3, buffer, &read));
    EXPECT_EQ("012", std::string(buffer, 3));

    UInt64 written = 0;
    EXPECT_FALSE(file.Write(1, "x", &written));
    EXPECT_FALSE(file.SetLength(1));
    EXPECT_TRUE(file.Close());

    FileAccessor writer;
    EXPECT_FALSE(writer.Open("res:a", kFilePermissionWrite));
    EXPECT_FALSE(writer.Open("res:a", kFilePermissionReadWrite));
}

TEST_F(AssetCatalogTest, QueriesTheCatalogCannotAnswerFailWithErrorFifteen)
{
    FileEntryData entry("res:a");
    FileEntryData other("res:c");
    // Lambdas without captures convert to plain function pointers, which lets queries with
    // different signatures share one table. The time query returns a DateTime, so its row turns
    // "not the default time" into true and a refusal into false like the others.
    const std::pair<const char*, bool (*)(AssetCatalogFileSystemHandler&, FileEntryData&, FileEntryData&)> kCases[] = {
        {"symbolic link",
         [](AssetCatalogFileSystemHandler& h, FileEntryData& e, FileEntryData&) { return h.IsSymbolicLink(e); }},
        {"in use", [](AssetCatalogFileSystemHandler& h, FileEntryData& e, FileEntryData&) { return h.IsInUse(e); }},
        {"link target",
         [](AssetCatalogFileSystemHandler& h, FileEntryData& e, FileEntryData& o) { return h.ResolveLink(e, o); }},
        {"copy", [](AssetCatalogFileSystemHandler& h, FileEntryData& e, FileEntryData& o) { return h.Copy(e, o); }},
        {"move", [](AssetCatalogFileSystemHandler& h, FileEntryData& e, FileEntryData& o) { return h.Move(e, o); }},
        {"modification time", [](AssetCatalogFileSystemHandler& h, FileEntryData& e,
                                 FileEntryData&) { return !(h.GetModificationTime(e) == DateTime()); }},
    };
    for (const auto& [name, query] : kCases)
    {
        // Cleared before each query, so the 15 must come from this query and not from the previous
        // row.
        entry.SetErrorCode(0);
        EXPECT_FALSE(query(m_Handler, entry, other)) << name;
        EXPECT_EQ(15, entry.GetErrorCode()) << name;
    }
    EXPECT_FALSE(m_Handler.IsDirectory(entry));
    EXPECT_FALSE(m_Handler.CreateDirectory(entry));
    EXPECT_FALSE(m_Handler.Delete(entry, false));
    EXPECT_TRUE(m_Handler.Lock(entry, kFileLockShared));
    EXPECT_STREQ("AssetCatalog", m_Handler.GetName());
}

TEST_F(AssetCatalogTest, TheSizeOfAClosedPathAsksTheCatalogEachTime)
{
    FileEntryData entry("res:dir/b");
    EXPECT_EQ(3u, m_Handler.Size(entry));
    // The same entry is used again without being opened, so an answer of 9 after 3 shows that the
    // length was not remembered.
    Write("catalog/dir/b", "bumblebee");
    EXPECT_EQ(9u, m_Handler.Size(entry));
    FileEntryData missing("res:none");
    EXPECT_EQ(0u, m_Handler.Size(missing));
}
} // namespace AssetCatalogFileSystemTests
