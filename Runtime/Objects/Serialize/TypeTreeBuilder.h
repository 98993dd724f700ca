#pragma once
// The type-tree backend: describes the fields a routine transfers as nodes of a TypeTree — names,
// type names, byte sizes (-1 for anything variable), versions, meta flags inherited downward, a
// running index and, for fields that lie inside the described object, their byte offsets.
//   TypeTree tree;
//   TypeTreeBuilder builder(tree, flags);
//   builder.SetObjectRange(&object, instanceSize);
//   object.BuildTypeTree(builder);       // a root "Base" of the class name, then its fields

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"
#include "Runtime/Objects/Serialize/TransferBase.h"
#include "Runtime/Objects/Serialize/TypeTree.h"

class TypeTreeBuilder : public TransferBase<TypeTreeBuilder>
{
public:
    TypeTreeBuilder(TypeTree& tree, UInt32 flags);

    // Fields whose data lies in [start, start + length) get their offset from start; fields inside
    // the script range get their offset from its start with bit 31 set.
    void SetObjectRange(const void* start, size_t length);
    void SetScriptRange(const void* start, size_t length);

    template<typename T>
    void Transfer(T& data, const char* name, UInt32 metaFlags = 0)
    {
        BeginNode(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags | SerializeTraits<T>::GetMetaFlags());
        SerializeTraits<T>::Transfer(data, *this);
        EndNode();
    }

    template<typename T>
    void TransferBasicData(T&)
    {
        SetByteSize(sizeof(T));
    }

    // An "Array" node with its "size" and one element described as "data".
    template<typename Container>
    void TransferSTLStyleArray(Container& data, UInt32 metaFlags = 0)
    {
        BeginArray("Array", "Array", &data, metaFlags);
        typename Container::value_type element{};
        Transfer(element, "data");
        EndArray();
    }

    void TransferTypeless(dynamic_array<UInt8>&, const char* name, UInt32 metaFlags = 0)
    {
        TransferTypelessData(name, metaFlags);
        EndTypelessData();
    }

    // The node primitives, for routines that describe nodes themselves.
    void BeginNode(const char* name, const char* typeName, const void* data, UInt32 metaFlags);
    void EndNode();
    void BeginArray(const char* name, const char* typeName, const void* count, UInt32 metaFlags);
    void EndArray();
    void SetByteSize(SInt32 size);
    void SetVersion(int version);
    // Marks the last child of the current node as padded after it.
    void Align();
    void TransferTypelessData(const char* name, UInt32 metaFlags);
    void EndTypelessData() {}

    // The root of an object: "Base" with the class name.
    void BeginRoot(const char* className, const void* object) { BeginNode("Base", className, object, 0); }
    TypeTreeIterator GetCurrentNode() const { return m_Current; }

private:
    TypeTreeNode& CurrentNode() { return m_Tree.GetNode(m_Current.GetIndex()); }

    TypeTree& m_Tree;
    TypeTreeIterator m_Current;
    const UInt8* m_ObjectStart;
    size_t m_ObjectLength;
    const UInt8* m_ScriptStart;
    size_t m_ScriptLength;
    SInt32 m_NextIndex;
};
