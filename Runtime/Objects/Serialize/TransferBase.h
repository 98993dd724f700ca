#pragma once
// What every transfer backend offers to transfer routines, with the defaults that most backends
// share. A backend derives from TransferBase<itself> and provides:
//   void Transfer(T& value, const char* name, UInt32 metaFlags = 0)   one field (SerializeTraits.h)
//   void TransferBasicData(T& value)                                 a fixed-size value itself
//   void TransferSTLStyleArray(Container& data, UInt32 metaFlags = 0) count and elements ("Array")
//   void TransferTypeless(dynamic_array<UInt8>& bytes, const char* name, UInt32 metaFlags = 0)
//   void Align()                                                      padding to a multiple of 4
// and answers, at compile time, IsReading (binary, swapped and converting readers), IsWriting (the
// binary writer) and IsRemapping (the reference remapper, which then offers RemapInstanceID and
// IsWritingBack); all three are false while a type tree is built.
//
// A routine may hand the routines of its fields one pointer of its own (SetUserData): a class that
// builds records from an arena of its own passes the arena this way to the records' routines.

#include "Runtime/Core/Kernel/BaseTypes.h"

template<typename Derived>
class TransferBase
{
public:
    explicit TransferBase(UInt32 flags) : m_Flags(flags), m_UserData(nullptr) {}

    UInt32 GetFlags() const { return m_Flags; }
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapping() { return false; }
    // Readers: whether multi-byte values arrive byte-swapped from the data.
    bool NeedsByteSwap() const { return false; }

    // The version of the node being transferred (type trees and the converting read use it).
    void SetVersion(int) {}
    // Converting read: what the stored node's version is; the other backends read what they wrote.
    bool IsVersionAtMost(int) const { return false; }
    bool IsCurrentVersion() const { return true; }

    // A field whose stored type name is not checked by the converting read.
    template<typename T>
    void TransferWithTypeCheckWaived(T& data, const char* name, UInt32 metaFlags = 0)
    {
        static_cast<Derived&>(*this).Transfer(data, name, metaFlags);
    }

    void SetUserData(void* userData) { m_UserData = userData; }
    void* GetUserData() const { return m_UserData; }

protected:
    UInt32 m_Flags;
    void* m_UserData;
};
