/*
 * Runs the path helpers on literal inputs and compares the returned text, with the edge cases held
 * in tables: empty parts, doubled slashes, dots in directory names, and prefixes found at or after
 * the start.
 */
#include "Runtime/Core/Paths/PathNameUtility.h"

#include <gtest/gtest.h>

TEST(PathNameUtility, JoinsAndSplits)
{
    struct JoinCase
    {
        const char* a;
        const char* b;
        const char* joined;
    };
    const JoinCase joins[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"},
    };
    for (const JoinCase& c : joins)
        EXPECT_EQ(c.joined, AppendPathName(c.a, c.b)) << c.a << " + " << c.b;

    struct ParentCase
    {
        const char* path;
        const char* parent;
    };
    // "/a" and "//a" both give "/", because only slashes precede the component, while "///" has no
    // component and gives the empty path.
    const ParentCase parents[] = {
        {"a/b/c", "a/b"}, {"a/b/", "a"}, {"a//b", "a"}, {"/a", "/"}, {"a", ""}, {"///", ""}, {"", ""}, {"//a", "/"},
    };
    for (const ParentCase& c : parents)
        EXPECT_EQ(c.parent, DeleteLastPathNameComponent(c.path)) << c.path;

    EXPECT_EQ("c", GetLastPathNameComponent("a/b/c"));
    EXPECT_EQ("abc", GetLastPathNameComponent("abc"));
}

TEST(PathNameUtility, Extensions)
{
    EXPECT_EQ("", GetPathNameExtension("dir.v2/file"));
    EXPECT_EQ("gz", GetPathNameExtension("file.tar.gz"));
    EXPECT_EQ("file.tar", DeletePathNameExtension("file.tar.gz"));
    EXPECT_EQ("dir.v2/file", DeletePathNameExtension("dir.v2/file"));
    EXPECT_EQ("a.bak", AppendPathNameExtension("a", "bak"));
    EXPECT_EQ("a", AppendPathNameExtension("a", ""));
}

TEST(PathNameUtility, PrefixesAndSeparators)
{
    EXPECT_EQ("a", StripLeadingSlash("/a"));
    // Two leading slashes are left alone; only a single one is dropped.
    EXPECT_EQ("//a", StripLeadingSlash("//a"));
    std::string windows = "C:\\dir\\file";
    NormalizeSeparators(windows);
    EXPECT_EQ("C:/dir/file", windows);
    // Removing "mem:" leaves "//x/y", and the slashes after the prefix are skipped too.
    EXPECT_EQ("x/y", SkipPathPrefix("mem://x/y", "mem:", true));
    // The prefix is not at the start, so the anchored search returns the whole path.
    EXPECT_EQ("data/mem:/x", SkipPathPrefix("data/mem:/x", "mem:", true));
    EXPECT_EQ("x", SkipPathPrefix("data/mem:/x", "mem:", false));
    EXPECT_EQ("other", SkipPathPrefix("other", "mem:", false));
}
