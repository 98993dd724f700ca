#pragma once
// Test helpers around an object's own serialization entries (WriteBinary, ReadBinary,
// ReadBinarySwapped, BuildTypeTree, ReadConverting), a builder of stored bytes in either byte
// order, and a readable form of type trees.
//   std::vector<UInt8> bytes = WriteObjectBytes(manager);
//   ReadObjectBytes(copy, StoredBytes(true).Int32(1).String("a").Bytes(), kSwapEndianess, true);
//   EXPECT_EQ("Base TagManager v2\n tags vector 0x800\n...", DescribeTypeTree(tree));

#include "Runtime/Core/Bytes/ByteOrder.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Testing/SerializeTestSupport.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

inline std::vector<UInt8> WriteObjectBytes(Object& object, UInt32 flags = kNoTransferInstructionFlags)
{
    return WriteBytes(flags, [&](BinaryWriteTransfer& transfer) { object.WriteBinary(transfer); });
}

// Reads through the native entry, or the byte-swapped one; returns the end position.
inline UInt32 ReadObjectBytes(Object& object, const std::vector<UInt8>& bytes,
                              UInt32 flags = kNoTransferInstructionFlags, bool swapped = false)
{
    return ReadBytes(
        bytes, flags,
        [&](auto& transfer) {
            if constexpr (std::is_same_v<std::decay_t<decltype(transfer)>, SwappedBinaryReadTransfer>)
                object.ReadBinarySwapped(transfer);
            else
                object.ReadBinary(transfer);
        },
        swapped);
}

inline void BuildObjectTypeTree(Object& object, TypeTree& tree, UInt32 flags = kNoTransferInstructionFlags)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, flags);
    object.BuildTypeTree(builder);
}

// Reads bytes stored with the tree through the converting entry; returns the end position.
inline UInt32 ReadObjectConverted(Object& object, const TypeTree& stored, const std::vector<UInt8>& bytes,
                                  UInt32 flags = kNoTransferInstructionFlags)
{
    dynamic_array<UInt8> data(bytes.begin(), bytes.end(), kMemTempAlloc);
    MemoryCacheReader cache(data);
    ConvertingReadTransfer transfer(flags, kMemTempAlloc, stored.Root(), 0, UInt32(data.size()));
    transfer.GetCachedReader().InitRead(cache, 0, UInt32(data.size()));
    object.ReadConverting(transfer);
    return transfer.GetCachedReader().EndReading();
}

// Reads data stored without any field of the object (a bare root of its class): every field
// keeps its value.
inline void ReadObjectWithoutFields(Object& object)
{
    TypeTree stored;
    stored.SetTypeName(stored.Root(), object.GetClassName());
    stored.SetFieldName(stored.Root(), "Base");
    ReadObjectConverted(object, stored, std::vector<UInt8>(4, 0));
}

namespace ObjectSerializeTestSupportDetail
{
inline std::string DescribeNode(int level, const std::string& name, const char* type, int version, UInt32 metaFlags)
{
    std::string text(level, ' ');
    text += name + " " + type;
    if (version != 1)
        text += " v" + std::to_string(version);
    if (metaFlags != 0)
    {
        char flags[16];
        std::snprintf(flags, sizeof(flags), " 0x%x", metaFlags);
        text += flags;
    }
    return text + "\n";
}
} // namespace ObjectSerializeTestSupportDetail

// One line per node: indented by level, then name, type, the version when not 1 and the meta
// flags when not 0.
inline std::string DescribeTypeTree(const TypeTree& tree)
{
    std::string text;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const TypeTreeNode& record = node.GetNode();
        text += ObjectSerializeTestSupportDetail::DescribeNode(record.m_Level, node.GetName(), node.GetType(),
                                                               record.m_Version, record.m_MetaFlag);
    }
    return text;
}

// What DescribeTypeTree shows for a field of an object (level 1) that is a vector of strings
// transferred with the meta flags.
inline std::string DescribeStringVectorField(const char* name, UInt32 metaFlags = 0)
{
    using ObjectSerializeTestSupportDetail::DescribeNode;
    return DescribeNode(1, name, "vector", 1, kAnyChildAlignsMetaFlag | metaFlags) +
           DescribeNode(2, "Array", "Array", 1, kAnyChildAlignsMetaFlag | metaFlags) +
           DescribeNode(3, "size", "int", 1, metaFlags) +
           DescribeNode(3, "data", "string", 1, kAnyChildAlignsMetaFlag | metaFlags) +
           DescribeNode(4, "Array", "Array", 1, kAlignAfterMetaFlag | kHiddenPartMetaFlag | metaFlags) +
           DescribeNode(5, "size", "int", 1, kHiddenPartMetaFlag | metaFlags) +
           DescribeNode(5, "data", "char", 1, kHiddenPartMetaFlag | metaFlags);
}

// Stored binary data written by hand, little- or big-endian.
class StoredBytes
{
public:
    explicit StoredBytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    template<typename T>
    StoredBytes& Value(T value)
    {
        if (m_BigEndian)
            SwapEndianBytes(value);
        const UInt8* bytes = reinterpret_cast<const UInt8*>(&value);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    StoredBytes& Int32(SInt32 value) { return Value(value); }
    StoredBytes& Raw(const void* data, size_t size)
    {
        const UInt8* bytes = static_cast<const UInt8*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    // Zero bytes up to the next multiple of 4.
    StoredBytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    // A string: its length, the characters and padding.
    StoredBytes& String(const char* text)
    {
        Int32(SInt32(std::strlen(text)));
        return Raw(text, std::strlen(text)).Align();
    }
    StoredBytes& Strings(std::initializer_list<const char*> texts)
    {
        Int32(SInt32(texts.size()));
        for (const char* text : texts)
            String(text);
        return *this;
    }
    // A reference as written without the file flag: the instance ID and eight zero bytes.
    StoredBytes& Reference(SInt32 instanceID) { return Int32(instanceID).Value(SInt64(0)); }

    const std::vector<UInt8>& Bytes() const { return m_Bytes; }

private:
    bool m_BigEndian;
    std::vector<UInt8> m_Bytes;
};
