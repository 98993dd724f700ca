#pragma once
// Test fixture: a folder "mem:/archivetest" of the in-memory file system for one test's archives,
// removed with everything in it when the test ends.

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"

#include <gtest/gtest.h>

class ArchiveTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetFileSystem().GetMemoryFileSystem();
        ASSERT_TRUE(CreateDirectoryAtPath("mem:/archivetest"));
    }
    void TearDown() override { EXPECT_TRUE(DeleteFileOrDirectory("mem:/archivetest")); }
};
