#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/TempString.h"

#include "Runtime/Core/Kernel/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

TEST(CoreString, HeapBuffersLiveUnderTheStringLabel)
{
    // Other threads of the test process may allocate strings at any time, so
    // this looks at the buffers themselves rather than at the label's counters.
    static_assert(std::is_same_v<CoreString::allocator_type, StringAllocator<char, kMemString>>);
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemString);

    CoreString inlineText("short");
    const char* inlineData = inlineText.data();
    const char* object = reinterpret_cast<const char*>(&inlineText);
    EXPECT_TRUE(inlineData >= object && inlineData < object + sizeof(inlineText))
        << "short text is kept inside the string";

    CoreString heapText(100, 'x');
    EXPECT_EQ(allocator, GetMemoryManager().FindOwningAllocator(heapText.data()));
    EXPECT_GE(allocator->GetPtrSize(heapText.data()), 101u);
    heapText += heapText;
    EXPECT_EQ(200u, heapText.size());
    EXPECT_EQ(allocator, GetMemoryManager().FindOwningAllocator(heapText.data()));
    EXPECT_GE(allocator->GetPtrSize(heapText.data()), 201u);
}

TEST(CoreString, LengthIsCappedAt2147483631Characters)
{
    CoreString text;
    EXPECT_EQ(2147483631u, text.max_size());
    EXPECT_THROW(text.reserve(2147483632u), std::length_error);
}

TEST(CoreString, ResizeShorterKeepsTheBufferAndTerminates)
{
    CoreString text(100, 'a');
    const char* buffer = text.data();
    const size_t capacity = text.capacity();
    text.resize(3);
    EXPECT_EQ(buffer, text.data());
    EXPECT_EQ(capacity, text.capacity());
    EXPECT_EQ('\0', text.c_str()[3]);
    text.resize(5, 'b');
    EXPECT_EQ("aaabb", text);
}

TEST(TempString, FormatCutsAt10239Characters)
{
    TempString text;
    FormatTempString(text, "%s-%d", "value", 42);
    EXPECT_EQ("value-42", text);
    FormatTempString(text, "%20000d", 1);
    EXPECT_EQ(10239u, text.size());
}
