#pragma once
// Test support of script field serialization: script components made for one test and destroyed
// with it, a script field's bytes written and read on their own, and big-endian copies of data
// made along its type tree (32-bit colours keep their bytes in stream order).

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/MemoryCacheWriter.h"
#include "Runtime/Objects/Serialize/TypeTree.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ScriptFieldTest
{
// Engine objects made for one test, destroyed with it (last made first).
class ObjectsOfTest
{
public:
    ObjectsOfTest() = default;
    ObjectsOfTest(const ObjectsOfTest&) = delete;
    ObjectsOfTest& operator=(const ObjectsOfTest&) = delete;
    ~ObjectsOfTest()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
    }

    Object* New(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object);
        return object;
    }
    // An object the test destroyed itself.
    void Forget(Object* object)
    {
        m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end());
    }
    // A script component bound to the class (its instance constructed).
    MonoBehaviour* NewBehaviour(ScriptingClassPtr klass)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(New(ClassID(MonoBehaviour)));
        behaviour->SetScriptClass(klass);
        return behaviour;
    }

private:
    std::vector<Object*> m_Objects;
};

template<typename T>
T& InstanceOf(const MonoBehaviour& behaviour)
{
    return *static_cast<T*>(behaviour.GetInstance());
}

inline Kestro::String* Text(const char* text)
{
    return Kestro::String::New(text);
}
inline std::string TextOf(const Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : std::string("<null>");
}

// A big-endian copy of native data laid out by the tree: every value of 2, 4 or 8 bytes and every
// array count reversed, except the word of a 32-bit colour ("rgba"), which keeps its bytes.
inline size_t SwapAlongTree(TypeTreeIterator node, dynamic_array<UInt8>& data, size_t position)
{
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_IsArray)
    {
        SInt32 count = 0;
        std::memcpy(&count, data.data() + position, 4);
        std::reverse(data.data() + position, data.data() + position + 4);
        position += 4;
        TypeTreeIterator element = node.FirstChild().Next();
        for (SInt32 i = 0; i < count; ++i)
            position = SwapAlongTree(element, data, position);
    }
    else if (!node.FirstChild().IsNull())
    {
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            position = SwapAlongTree(child, data, position);
    }
    else
    {
        const size_t size = size_t(std::max<SInt32>(stored.m_ByteSize, 0));
        if (size > 1 && std::strcmp(node.GetName(), "rgba") != 0)
            std::reverse(data.data() + position, data.data() + position + size);
        position += size;
    }
    if (stored.m_MetaFlag & kAlignAfterMetaFlag)
        position = (position + 3) & ~size_t(3);
    return position;
}

// Reads the object from big-endian data with the byte-swapping reader.
inline void ReadObjectSwapped(Object& object, const dynamic_array<UInt8>& data, UInt32 flags = 0)
{
    MemoryCacheReader cache(data);
    SwappedBinaryReadTransfer transfer(flags | kSwapEndianess, object.GetMemoryLabel());
    transfer.GetCachedReader().InitRead(cache, 0, UInt32(data.size()));
    object.ReadBinarySwapped(transfer);
    transfer.GetCachedReader().EndReading();
}

// Reads the object from data laid out by the stored tree with the converting reader.
inline void ReadObjectConverting(Object& object, const TypeTree& storedTree, const dynamic_array<UInt8>& data,
                                 UInt32 flags = 0)
{
    MemoryCacheReader cache(data);
    ConvertingReadTransfer transfer(flags, object.GetMemoryLabel(), storedTree.Root(), 0, UInt32(data.size()));
    transfer.GetCachedReader().InitRead(cache, 0, UInt32(data.size()));
    object.ReadConverting(transfer);
    transfer.GetCachedReader().EndReading();
}

// The children of the object's root after the script component's own fields (m_Name and before).
inline std::vector<TypeTreeIterator> ScriptFieldNodes(const TypeTree& tree)
{
    std::vector<TypeTreeIterator> nodes;
    bool afterName = false;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
    {
        if (afterName)
            nodes.push_back(child);
        afterName = afterName || std::strcmp(child.GetName(), "m_Name") == 0;
    }
    return nodes;
}

inline std::vector<std::string> ScriptFieldNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator node : ScriptFieldNodes(tree))
        names.push_back(node.GetName());
    return names;
}
} // namespace ScriptFieldTest
