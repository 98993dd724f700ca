#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include "Runtime/Core/Kernel/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <string>

TEST(dynamic_array, AppendingGrowsOneTwoFourEight)
{
    dynamic_array<int> values(kMemFile);
    EXPECT_EQ(0u, values.capacity());
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (size_t i = 0; i < ORVEX_ARRAY_SIZE(expected); ++i)
    {
        values.push_back(int(i));
        EXPECT_EQ(expected[i], values.capacity()) << "after " << i + 1 << " appends";
    }
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(int(i), values[i]);
    EXPECT_EQ(kMemFile, values.get_memory_label());
}

TEST(dynamic_array, StorageIsAllocatedAndFreedUnderItsLabel)
{
    BaseAllocator* gameObjects = GetMemoryManager().GetAllocator(kMemBaseObject);
    const size_t before = gameObjects->GetNumberOfAllocations();
    {
        dynamic_array<double> values(kMemBaseObject);
        values.resize(100);
        EXPECT_EQ(gameObjects, GetMemoryManager().FindOwningAllocator(values.data()));
        EXPECT_EQ(before + 1, gameObjects->GetNumberOfAllocations());
    }
    EXPECT_EQ(before, gameObjects->GetNumberOfAllocations());
    dynamic_array<int> unlabelled;
    EXPECT_EQ(kMemDynamicArray, unlabelled.get_memory_label());
}

TEST(dynamic_array, GrowingWrappedBufferCopiesItOutAndLeavesItAlone)
{
    int buffer[4] = {1, 2, 3, 4};
    {
        dynamic_array<int> values(kMemSerialization);
        values.assign_external(buffer, buffer + 4);
        EXPECT_FALSE(values.owns_data());
        EXPECT_EQ(4u, values.capacity());
        values[0] = 10; // writes go to the wrapped memory while it is not copied
        EXPECT_EQ(10, buffer[0]);

        values.push_back(5);
        EXPECT_TRUE(values.owns_data());
        EXPECT_EQ(8u, values.capacity());
        EXPECT_NE(buffer, values.data());
        const int expected[] = {10, 2, 3, 4, 5};
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(expected[i], values[i]);
        values[1] = 20;
    }
    // Untouched after the copy and not freed by the array (the stack buffer would trip the heap).
    EXPECT_EQ(2, buffer[1]);
    EXPECT_EQ(4, buffer[3]);
}

TEST(dynamic_array, RangeInsertReservesMaxOfNewSizeAndDoubleCapacity)
{
    dynamic_array<int> values;
    values.reserve(4);
    values.push_back(1);
    values.push_back(2);
    values.push_back(3);
    const int inserted[] = {7, 8, 9, 10, 11};
    int* first = values.insert(values.begin() + 1, inserted, inserted + 5);
    EXPECT_EQ(values.data() + 1, first);
    EXPECT_EQ(8u, values.capacity());
    const int expected[] = {1, 7, 8, 9, 10, 11, 2, 3};
    ASSERT_EQ(8u, values.size());
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], values[i]);

    // A larger insert than the doubling reserves exactly the new size.
    dynamic_array<int> small;
    small.push_back(0);
    const int many[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    small.insert(small.end(), many, many + 10);
    EXPECT_EQ(11u, small.capacity());
}

TEST(dynamic_array, ElementsOfTheArrayItselfSurviveGrowth)
{
    dynamic_array<int> values;
    values.push_back(1);
    values.push_back(2);
    values.push_back(values[0]); // grows while the argument refers into the old storage
    values.insert(values.begin(), values.begin(), values.end());
    const int expected[] = {1, 2, 1, 1, 2, 1};
    ASSERT_EQ(6u, values.size());
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], values[i]);
}

TEST(dynamic_array, NonTrivialElementsAreMovedNotByteCopied)
{
    // Short standard strings point into themselves, so a byte copy would leave them dangling.
    dynamic_array<std::string> texts(kMemString);
    for (int i = 0; i < 20; ++i)
        texts.push_back(std::to_string(i));
    const std::string inserted[] = {"x", "x", "y"};
    texts.insert(texts.begin() + 1, inserted, inserted + 3);
    texts.erase(texts.begin() + 3);
    ASSERT_EQ(22u, texts.size());
    EXPECT_EQ("0", texts[0]);
    EXPECT_EQ("x", texts[1]);
    EXPECT_EQ("x", texts[2]);
    EXPECT_EQ("1", texts[3]);
    EXPECT_EQ("19", texts.back());

    dynamic_array<std::string> copy(texts);
    texts.clear_dealloc();
    EXPECT_EQ("19", copy.back());
    dynamic_array<std::string> moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(22u, moved.size());
}

TEST(dynamic_array, ResizeAndErase)
{
    dynamic_array<int> values(3, 7, kMemDefault);
    values.resize(5);
    const int expected[] = {7, 7, 7, 0, 0};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], values[i]);
    values.erase(values.begin(), values.begin() + 2);
    EXPECT_EQ(3u, values.size());
    values.resize(1);
    EXPECT_EQ(1u, values.size());
    EXPECT_EQ(7, values[0]);
    values.resize(6, values[0]);
    EXPECT_EQ(7, values[5]);
}
