/*
 * Holds the block of common names and finds a text in it through a hash table built entirely at
 * compile time. A lookup first settles null, pointers already inside the block and the empty text,
 * and only then hashes the text and scans one bucket. Results are pointers into the block itself,
 * so callers can later recognise a common name by its address alone. The block, the name count and
 * the table sizes depend on one another, and a compile-time check ties the count to the block.
 */
#include "Runtime/Core/Strings/CommonStrings.h"

#include <cstring>

namespace CommonStringsDetail
{
// The literal's own terminator is the empty name's NUL.
constexpr char kBuffer[] =
    "AABB\0AnimationClip\0AnimationCurve\0AnimationState\0Array\0Base\0BitField\0bitset\0bool\0char\0"
    "ColorRGBA\0Component\0data\0deque\0double\0dynamic_array\0FastPropertyName\0first\0float\0Font\0"
    "GameObject\0Generic Mono\0GradientNEW\0GUID\0GUIStyle\0int\0list\0long long\0map\0Matrix4x4f\0"
    "MdFour\0MonoBehaviour\0MonoScript\0m_ByteSize\0m_Curve\0m_EditorClassIdentifier\0m_EditorHideFlags\0"
    "m_Enabled\0m_ExtensionPtr\0m_GameObject\0m_Index\0m_IsArray\0m_IsStatic\0m_MetaFlag\0m_Name\0"
    "m_ObjectHideFlags\0m_PrefabInternal\0m_PrefabParentObject\0m_Script\0m_StaticEditorFlags\0m_Type\0"
    "m_Version\0Object\0pair\0PPtr<Component>\0PPtr<GameObject>\0PPtr<Material>\0PPtr<MonoBehaviour>\0"
    "PPtr<MonoScript>\0PPtr<Object>\0PPtr<Prefab>\0PPtr<Sprite>\0PPtr<TextAsset>\0PPtr<Texture>\0"
    "PPtr<Texture2D>\0PPtr<Transform>\0Prefab\0Quaternionf\0Rectf\0RectInt\0RectOffset\0second\0set\0short\0"
    "size\0SInt16\0SInt32\0SInt64\0SInt8\0staticvector\0string\0TextAsset\0TextMesh\0Texture\0Texture2D\0"
    "Transform\0TypelessData\0UInt16\0UInt32\0UInt64\0UInt8\0unsigned int\0unsigned long long\0"
    "unsigned short\0vector\0Vector2f\0Vector3f\0Vector4f\0m_ScriptingClassIdentifier\0";

constexpr size_t kBufferSize = sizeof(kBuffer);
constexpr size_t kNameCount = 99;
constexpr size_t kBucketCount = 19;
constexpr size_t kEmptyNameOffset = kBufferSize - 1;

constexpr size_t CountTerminators()
{
    size_t count = 0;
    for (size_t i = 0; i < kBufferSize; ++i)
        count += kBuffer[i] == 0 ? 1 : 0;
    return count;
}
// The count sizes the offset and entry arrays, so a name added to or dropped from the block
// without changing it stops the build.
static_assert(CountTerminators() == kNameCount + 1, "99 names and the empty name");

// Shifts in four bits per character and folds the top four bits back into bits 4 to 7, so the
// result stays below 2^28. "int" goes 105, 1790, 28756, which is bucket 28756 % 19 = 9. The cast
// to UInt8 keeps the hash independent of whether char is signed.
constexpr UInt32 Hash(const char* text)
{
    UInt32 h = 0;
    for (; *text != 0; ++text)
    {
        h = (h << 4) + UInt8(*text);
        UInt32 g = h & 0xF0000000u;
        if (g != 0)
        {
            h ^= g >> 24;
            h &= ~g;
        }
    }
    return h;
}
}

// Entries grouped by bucket (bucket b holds entries[bucketStart[b] .. bucketStart[b + 1])), in
// block order within a bucket. Built at compile time: nothing to initialise or free.
class CommonStringTable
{
public:
    struct Entry
    {
        UInt32 hash;
        // Sixteen bits are enough because the block is far shorter than 65536 bytes.
        UInt16 offset;
    };

    constexpr CommonStringTable() : m_Entries(), m_BucketStart()
    {
        using namespace CommonStringsDetail;
        size_t offsets[kNameCount] = {};
        // Walks from terminator to terminator: "AABB" starts at 0, "AnimationClip" at 5,
        // "AnimationCurve" at 19. The empty name is not entered, so Find does not return it.
        for (size_t i = 0, offset = 0; i < kNameCount; ++i)
        {
            offsets[i] = offset;
            while (kBuffer[offset] != 0)
                ++offset;
            ++offset;
        }
        size_t next = 0;
        // One pass over the names per bucket keeps block order within the bucket without sorting.
        for (size_t bucket = 0; bucket < kBucketCount; ++bucket)
        {
            m_BucketStart[bucket] = UInt16(next);
            for (size_t i = 0; i < kNameCount; ++i)
            {
                UInt32 hash = Hash(kBuffer + offsets[i]);
                if (hash % kBucketCount == bucket)
                    m_Entries[next++] = Entry{hash, UInt16(offsets[i])};
            }
        }
        // The extra last element ends the final bucket, so Find can read bucket + 1 for any
        // bucket.
        m_BucketStart[kBucketCount] = UInt16(next);
    }

    const char* Find(const char* text) const
    {
        using namespace CommonStringsDetail;
        UInt32 hash = Hash(text);
        size_t bucket = hash % kBucketCount;
        for (size_t i = m_BucketStart[bucket]; i < m_BucketStart[bucket + 1]; ++i)
        {
            // Comparing hashes first avoids most string comparisons; strcmp still decides, since
            // different texts can share a hash.
            if (m_Entries[i].hash == hash && std::strcmp(kBuffer + m_Entries[i].offset, text) == 0)
                return kBuffer + m_Entries[i].offset;
        }
        return nullptr;
    }

private:
    Entry m_Entries[CommonStringsDetail::kNameCount];
    UInt16 m_BucketStart[CommonStringsDetail::kBucketCount + 1];
};

namespace CommonStringsDetail
{
// Being constant-initialised, the table can already be used by static constructors in other files.
constexpr CommonStringTable kTable;
}

const char* GetCommonStringBufferBegin()
{
    return CommonStringsDetail::kBuffer;
}

const char* GetCommonStringBufferEnd()
{
    return CommonStringsDetail::kBuffer + CommonStringsDetail::kBufferSize;
}

const char* GetCommonEmptyString()
{
    return CommonStringsDetail::kBuffer + CommonStringsDetail::kEmptyNameOffset;
}

bool IsCommonStringPointer(const char* text)
{
    // Compared as addresses: unrelated pointers must not be compared with < directly.
    auto address = reinterpret_cast<uintptr_t>(text);
    return address >= reinterpret_cast<uintptr_t>(GetCommonStringBufferBegin()) &&
           address < reinterpret_cast<uintptr_t>(GetCommonStringBufferEnd());
}

const CommonStringTable* GetCommonStringTable()
{
    return &CommonStringsDetail::kTable;
}

const char* FindCommonString(const CommonStringTable* table, const char* text)
{
    if (text == nullptr)
        return nullptr;
    // Compares no text, so a pointer into the middle of a name also comes back unchanged.
    if (IsCommonStringPointer(text))
        return text;
    if (*text == 0)
        return GetCommonEmptyString();
    // Without a table, the names in the block are not searched and the text counts as not common.
    return table != nullptr ? table->Find(text) : nullptr;
}
