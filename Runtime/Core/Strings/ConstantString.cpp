/*
 * Implements a name that points either into the common block or at the characters of a counted
 * heap block. Which of the two it is follows from the address alone, so no flag is stored. Create
 * makes blocks, Assign adds a share and Release drops one, with the last share freeing the block.
 * The text pointer is never null, as the empty name stands in for no text.
 */
#include "Runtime/Core/Strings/ConstantString.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Strings/CommonStrings.h"

#include <atomic>

namespace ConstantStringDetail
{
// The count is 32 bits wide so that no number of live copies can wrap it around and free a
// block still in use.
struct Header
{
    std::atomic<UInt32> shares;
    MemoryLabel label;
};
static_assert(sizeof(Header) == 8, "the characters follow the two header words");

inline Header* HeaderOf(const char* text)
{
    return reinterpret_cast<Header*>(const_cast<char*>(text) - sizeof(Header));
}
}

ConstantString::ConstantString() : m_Text(GetCommonEmptyString()) {}

ConstantString::ConstantString(const char* text, MemoryLabel label) : m_Text(GetCommonEmptyString())
{
    Create(text, label);
}

// The pointer must be valid before Assign, which compares it and releases what it refers to.
ConstantString::ConstantString(const ConstantString& other) : m_Text(GetCommonEmptyString())
{
    Assign(other);
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    Assign(other);
    return *this;
}

ConstantString::~ConstantString()
{
    Release();
}

bool ConstantString::IsHeapCopy() const
{
    // Any address outside the common block is taken to have a Header before it, so m_Text must
    // never point at other memory.
    return !IsCommonStringPointer(m_Text);
}

MemoryLabel ConstantString::GetLabel() const
{
    return IsHeapCopy() ? ConstantStringDetail::HeaderOf(m_Text)->label : kMemString;
}

void ConstantString::Create(const char* text, MemoryLabel label)
{
    using ConstantStringDetail::Header;
    if (text == nullptr)
        text = "";
    // The text may be this string's own; it is copied before the old block goes.
    const char* common = FindCommonString(GetCommonStringTable(), text);
    char* copy = nullptr;
    if (common == nullptr)
    {
        size_t length = std::strlen(text);
        // Room for header, characters and terminator: "abc" takes 8 + 3 + 1 = 12 bytes.
        void* block = ORVEX_MALLOC_ALIGNED(label, sizeof(Header) + length + 1, 16);
        Header* header = new (block) Header;
        header->shares.store(1, std::memory_order_relaxed);
        header->label = label;
        copy = static_cast<char*>(block) + sizeof(Header);
        std::memcpy(copy, text, length + 1);
    }
    Release();
    m_Text = common != nullptr ? common : copy;
}

void ConstantString::Assign(const ConstantString& other)
{
    // Covers self-assignment and strings that already share a block; the count stays as it is.
    if (m_Text == other.m_Text)
        return;
    // Relaxed order is enough here, because the other string's own share keeps the block alive
    // meanwhile.
    if (other.IsHeapCopy())
        ConstantStringDetail::HeaderOf(other.m_Text)->shares.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_Text = other.m_Text;
}

void ConstantString::AssignCopy(const ConstantString& other)
{
    if (!other.IsHeapCopy())
    {
        Assign(other);
        return;
    }
    // Create copies before it releases, so this also works when other is this string.
    Create(other.m_Text, other.GetLabel());
}

void ConstantString::SetEmpty()
{
    Release();
    m_Text = GetCommonEmptyString();
}

void ConstantString::Release()
{
    if (!IsHeapCopy())
        return;
    ConstantStringDetail::Header* header = ConstantStringDetail::HeaderOf(m_Text);
    m_Text = GetCommonEmptyString();
    // fetch_sub returns the count before the subtraction, so 1 means this was the last share. The
    // acquire-release order makes other threads' earlier use of the block happen before it is
    // freed.
    if (header->shares.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Read out first, because the label lives in the header that is about to be destroyed.
        MemoryLabel label = header->label;
        header->~Header();
        ORVEX_FREE(label, header);
    }
}
