/*
 * Checks the file digest and the section profiler through their public calls. Expected failures go
 * through one helper that turns a raised script exception into its class name, so a test compares
 * plain text. The profiler test opens and closes two nested sections, then overwrites their
 * recorded times to get predictable report lines. It relies on the profiler's static tree holding
 * no earlier entries for those sections, since it expects call counts of exactly one.
 */
#include "Scripts/Map/Support/FileMD5.h"
#include "Scripts/Map/Support/HierarchicalProfiler.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace FileDigestAndProfilerTests
{
using OrvexSlippyMap::FileMD5;
using OrvexSlippyMap::HierarchicalProfiler;
using OrvexSlippyMap::ProfilerNode;

class FileDigestAndProfilerTest : public KestroTest::RuntimeTest
{};

// Runs the call and gives the class name of the script exception it raised. Other C++ exceptions
// pass through and fail the test.
std::string RaisedBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const Kestro::ScriptException& raised)
    {
        return raised.GetException()->GetClass()->GetName();
    }
    // Reached when the call returned without raising, so a missing exception shows up as a name
    // mismatch.
    return "";
}

TEST_F(FileDigestAndProfilerTest, DigestsFilesAsLowerCaseHex)
{
    TestTemporaryFolder folder;
    struct Case
    {
        std::string contents;
        const char* digest;
    };
    // The last case has 200000 bytes against a read buffer of 65536, so it needs at least four
    // reads.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        // Larger than one read.
        {std::string(200000, 'a'), "561b1994f6baacd6e5eaf4baaa12849f"},
    };
    for (const Case& c : cases)
    {
        const std::string path = folder.Path() + "/file";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the digest opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.contents;
        EXPECT_EQ(c.digest, FileMD5::GetDigest(Kestro::String::New(path))->ToUTF8()) << c.contents.size();
    }
    EXPECT_EQ("FileNotFoundException",
              RaisedBy([&] { FileMD5::GetDigest(Kestro::String::New(folder.Path() + "/missing")); }));
    // A directory can be opened for reading, but reading from it fails, which exercises the read
    // error and not the open error.
    EXPECT_EQ("IOException", RaisedBy([&] { FileMD5::GetDigest(Kestro::String::New(folder.Path())); }));
    EXPECT_EQ("ArgumentNullException", RaisedBy([&] { FileMD5::GetDigest(nullptr); }));
    EXPECT_EQ("ArgumentNullException", RaisedBy([&] { FileMD5::ToHex(Kestro::ArrayRef<std::uint8_t>()); }));
}

// Uses EXPECT because the ASSERT macros do not compile in a function that returns a value.
ProfilerNode* Child(ProfilerNode* parent, std::u16string_view name)
{
    ProfilerNode* child = parent->FindChild(name);
    EXPECT_NE(nullptr, child);
    return child;
}

TEST_F(FileDigestAndProfilerTest, ProfilerNestsSectionsAndReportsTheirShares)
{
    HierarchicalProfiler::Begin(u"Outer");
    HierarchicalProfiler::Begin(u"Inner");
    // A wrong end is refused and leaves the open section open.
    EXPECT_EQ("InvalidOperationException", RaisedBy([] { HierarchicalProfiler::End(u"Outer"); }));
    HierarchicalProfiler::End(u"Inner");
    HierarchicalProfiler::End(u"Outer");
    // With both sections closed the root is current, so a further end is refused.
    EXPECT_EQ("InvalidOperationException", RaisedBy([] { HierarchicalProfiler::End(u"Outer"); }));

    ProfilerNode* root = HierarchicalProfiler::Root();
    ProfilerNode* outer = Child(root, u"Outer");
    ProfilerNode* inner = Child(outer, u"Inner");
    EXPECT_EQ(1, outer->m_CallCount);
    EXPECT_EQ(1, inner->m_CallCount);
    EXPECT_EQ(HierarchicalProfiler::s_Root, HierarchicalProfiler::s_Current);
    // Inner starts after Outer and stops before it on a steady clock, so its time cannot be the
    // longer one.
    EXPECT_LE(inner->m_ElapsedTicks, outer->m_ElapsedTicks);

    // Fixed times: the shares round halves to the even neighbour.
    struct Case
    {
        std::int64_t parentTicks, childTicks;
        const char* line;
    };
    // 125 of 1000 is 12.5 and goes down to 12, while 135 of 1000 is 13.5 and goes up to 14. A
    // parent time of zero gives 0 instead of a division.
    const Case cases[] = {
        {1000, 125, "   12%      1x Inner 00:00:00.00\n"},
        {1000, 135, "   14%      1x Inner 00:00:00.00\n"},
        {0, 5, "    0%      1x Inner 00:00:00.00\n"},
        {37230000000, 12345670000, "   33%      1x Inner 00:20:34.56\n"},
    };
    for (const Case& c : cases)
    {
        outer->m_ElapsedTicks = c.parentTicks;
        inner->m_ElapsedTicks = c.childTicks;
        const std::string report = HierarchicalProfiler::Report()->ToUTF8();
        EXPECT_EQ(0u, report.find("100%")) << report;
        const std::size_t outerLine = report.find("x Outer ");
        const std::size_t innerLine = report.find(c.line);
        EXPECT_NE(std::string::npos, outerLine) << report;
        EXPECT_NE(std::string::npos, innerLine) << report;
        EXPECT_LT(outerLine, innerLine) << report;
    }

    // Reset clears the numbers but keeps the nodes, so the pointers taken above still point into
    // the tree.
    HierarchicalProfiler::Reset();
    EXPECT_EQ(0, outer->m_CallCount);
    EXPECT_EQ(0, inner->m_ElapsedTicks);
    EXPECT_EQ(inner, outer->FindChild(u"Inner"));
}
} // namespace FileDigestAndProfilerTests
