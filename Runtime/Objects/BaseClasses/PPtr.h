#pragma once
// PPtr<T>: a persistent reference to an engine object. It holds the target's instance ID, not its
// address; dereferencing looks the ID up in the instance-ID map and, for an object of a serialized
// file that is not in memory, has the persistent manager load it. In serialized data a reference
// is the pair m_FileID (int32, 0 for the same file) and m_PathID (SInt64, the object's identifier
// in that file); without kReadWriteFromSerializedFile the instance ID itself is written in the
// first four bytes and the eight path-ID bytes are zero.
//   PPtr<Texture2D> m_Texture;
//   if (Texture2D* texture = m_Texture) ...     // null when gone or not loadable
//
// Dereferencing answers null for a target whose class does not derive from T, as for a missing
// one: data from files may name an object of any class.

#include "Runtime/Objects/BaseClasses/IPersistentManager.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"

#include <cstdio>

// 0 and negative IDs give null; a positive ID is loaded by the persistent manager (null when it
// cannot, or when there is none).
Object* ReadObjectByInstanceID(SInt32 instanceID);
// The reference dereference: 0 gives null, else the map's object, else ReadObjectByInstanceID.
Object* DereferenceInstanceID(SInt32 instanceID);
// Conversions of the file being read or written, through the persistent manager.
SInt32 LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier);
LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(SInt32 instanceID);
// With loading set, the persistent manager's lookup for loads by instance ID (the map under the
// object-registry mutex, then the objects of the load in progress); otherwise the dereference.
Object* ResolveInstanceIDForTransfer(SInt32 instanceID, bool loading);
// Logs that a reference read from data names an object of a class that does not fit the field
// (naming the file and the object being read, the field and both classes); the field reads null.
void ReportReferenceOfWrongClass(const Object& target, int expectedClassID, const char* fieldName);

namespace pptr_detail
{
// Builds "PPtr<Name>" once into static storage.
template<typename T>
const char* ReferenceTypeString()
{
    static char buffer[64];
    static const bool built = (std::snprintf(buffer, sizeof(buffer), "PPtr<%s>", T::GetClassStringStatic()), true);
    (void)built;
    return buffer;
}
} // namespace pptr_detail

// Transfers a reference held as an instance ID through any backend (see TransferBase.h).
template<typename TransferFunction>
void TransferPPtrInstanceID(SInt32& instanceID, TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapping())
    {
        const SInt32 remapped = transfer.RemapInstanceID(instanceID);
        if (transfer.IsWritingBack())
            instanceID = remapped;
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        LocalSerializedObjectIdentifier local;
        if (transfer.GetFlags() & kReadWriteFromSerializedFile)
            local = InstanceIDToLocalIdentifier(instanceID);
        else
            local.localSerializedFileIndex = instanceID;
        transfer.Transfer(local.localSerializedFileIndex, "m_FileID", kHiddenPartMetaFlag);
        transfer.Transfer(local.localIdentifierInFile, "m_PathID", kHiddenPartMetaFlag);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        LocalSerializedObjectIdentifier local;
        transfer.Transfer(local.localSerializedFileIndex, "m_FileID", kHiddenPartMetaFlag);
        transfer.Transfer(local.localIdentifierInFile, "m_PathID", kHiddenPartMetaFlag);
        if (transfer.GetFlags() & kReadWriteFromSerializedFile)
            instanceID = LocalIdentifierToInstanceID(local);
        else
            instanceID = local.localSerializedFileIndex;
    }
    else
    {
        // Describing the layout: m_FileID stands at the reference field itself.
        SInt64 pathID = 0;
        transfer.Transfer(instanceID, "m_FileID", kHiddenPartMetaFlag);
        transfer.Transfer(pathID, "m_PathID", kHiddenPartMetaFlag);
    }
}

template<typename T>
class PPtr
{
public:
    constexpr PPtr() : m_InstanceID(0) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}

    static PPtr FromInstanceID(SInt32 instanceID)
    {
        PPtr reference;
        reference.m_InstanceID = instanceID;
        return reference;
    }

    SInt32 GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(SInt32 instanceID) { m_InstanceID = instanceID; }
    // True for the null reference (not whether the target still exists).
    bool IsNull() const { return m_InstanceID == 0; }

    T* Dereference() const { return CastObjectTo<T>(DereferenceInstanceID(m_InstanceID)); }
    // The same without the early exit for 0 (the map never holds 0 and loading answers null).
    T* DereferenceNoZeroCheck() const
    {
        if (Object* object = Object::IDToPointer(m_InstanceID))
            return CastObjectTo<T>(object);
        return CastObjectTo<T>(ReadObjectByInstanceID(m_InstanceID));
    }

    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

    static const char* GetTypeString() { return pptr_detail::ReferenceTypeString<T>(); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceID(m_InstanceID, transfer);
    }

private:
    SInt32 m_InstanceID;
};

// A field that holds an object pointer (null for none), serialized exactly like a PPtr of the
// pointer's class and resolved to the pointer while it is read. A target whose class does not
// derive from T is never stored: the field reads null and the mismatch is reported under the
// field's name.
//   ObjectPointerReference<Orvex::GameObject> reference(m_GameObject, "m_GameObject");
//   transfer.Transfer(reference, "m_GameObject", kObjectLinkMetaFlags);
template<typename T>
class ObjectPointerReference
{
public:
    ObjectPointerReference(T*& pointer, const char* fieldName) : m_Pointer(pointer), m_FieldName(fieldName) {}

    static const char* GetTypeString() { return pptr_detail::ReferenceTypeString<T>(); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        SInt32 instanceID = m_Pointer ? m_Pointer->GetInstanceID() : 0;
        if constexpr (TransferFunction::IsRemapping())
        {
            const SInt32 remapped = transfer.RemapInstanceID(instanceID);
            if (transfer.IsWritingBack())
                m_Pointer = Checked(ResolveInstanceIDForTransfer(remapped, false));
        }
        else
        {
            TransferPPtrInstanceID(instanceID, transfer);
            if constexpr (TransferFunction::IsReading())
            {
                const UInt32 flags = transfer.GetFlags();
                const bool loading = (flags & kReadWriteFromSerializedFile) && (flags & kLoadByInstanceID);
                m_Pointer = Checked(ResolveInstanceIDForTransfer(instanceID, loading));
            }
        }
    }

private:
    T* Checked(Object* target) const
    {
        T* typed = CastObjectTo<T>(target);
        if (typed == nullptr && target != nullptr)
            ReportReferenceOfWrongClass(*target, T::kClassID, m_FieldName);
        return typed;
    }

    T*& m_Pointer;
    const char* m_FieldName;
};
