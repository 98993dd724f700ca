#pragma once
// Operations built on the transfer backends: describing an object's fields as a type tree, writing
// an object into a byte array and reading it back, copying one object's serialized state into
// another, and collecting every object reachable from one through followed references.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/GenerateIDFunctor.h"
#include "Runtime/Objects/Serialize/TypeTree.h"

#include <set>

class Object;

// Replaces the tree with the description of the object's fields (offsets inside the object's
// registered instance size).
void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 transferFlags);
// The descendant of a node reached by a dotted path of field names, or an empty iterator.
TypeTreeIterator FindTypeTreeNodeByPath(TypeTreeIterator node, const char* path);

// The object's binary form replaces the array's content; "Error while writing serialized data."
// when the written length does not come out.
void WriteObjectToVector(Object& object, dynamic_array<UInt8>& data, UInt32 transferFlags);
// Reads the object from the array; "Error while reading serialized data." when the object's data
// needed more than the array holds (the missing bytes read as zeros).
void ReadObjectFromVector(Object& object, const dynamic_array<UInt8>& data, UInt32 transferFlags);
// Copies the source's serialized state into the destination of the same class (without the links
// between game objects and components) and runs its PostLoad; "Source and Destination Types do
// not match" and nothing changes when the classes, or the layouts of instance-specific classes,
// differ.
void CopySerializedObject(Object& source, Object& destination);

// Collects the IDs of the objects reachable through references marked kFollowReferenceMetaFlag,
// loading them when needed; each object is visited once.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<SInt32>& instanceIDs)
        : m_InstanceIDs(instanceIDs), m_ToVisit(kMemTempAlloc), m_Visiting(false)
    {
    }
    // Objects found are visited from a list by the outermost call, not by nested calls: reference
    // chains (a hierarchy's transforms) are as long as the data makes them.
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override;

private:
    std::set<SInt32>& m_InstanceIDs;
    dynamic_array<SInt32> m_ToVisit;
    bool m_Visiting;
};

// The root and every object reachable from it.
void CollectReferencedObjectIDs(Object& root, std::set<SInt32>& instanceIDs);
