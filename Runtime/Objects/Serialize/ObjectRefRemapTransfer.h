#pragma once
// The reference remapper: visits every object reference an object's routine transfers and passes
// its instance ID, with the meta flags of the fields around it, to a GenerateIDFunctor; with
// write-back on, the reference receives the answer. Values that cannot hold references are skipped
// without being visited.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/GenerateIDFunctor.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"
#include "Runtime/Objects/Serialize/TransferBase.h"

class ObjectRefRemapTransfer : public TransferBase<ObjectRefRemapTransfer>
{
public:
    ObjectRefRemapTransfer(UInt32 flags, GenerateIDFunctor& functor, bool writeBack);

    static constexpr bool IsRemapping() { return true; }
    bool IsWritingBack() const { return m_WriteBack; }

    template<typename T>
    void Transfer(T& data, const char*, UInt32 metaFlags = 0)
    {
        if constexpr (SerializeTraits<T>::MightContainPPtr())
        {
            if (metaFlags != 0)
                PushMetaFlags(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlags();
        }
    }

    template<typename T>
    void TransferBasicData(T&)
    {
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, UInt32 = 0)
    {
        if constexpr (SerializeTraits<typename Container::value_type>::MightContainPPtr())
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    void Align() {}
    void TransferTypeless(dynamic_array<UInt8>&, const char*, UInt32 = 0) {}

    // The current meta flags become (current | flags) until the matching pop.
    void PushMetaFlags(UInt32 flags);
    void PopMetaFlags();
    UInt32 GetMetaFlags() const { return m_MetaFlags.back(); }

    // The instance ID a reference should hold, from the functor.
    SInt32 RemapInstanceID(SInt32 instanceID) { return m_Functor.GenerateInstanceID(instanceID, m_MetaFlags.back()); }

private:
    GenerateIDFunctor& m_Functor;
    dynamic_array<UInt32> m_MetaFlags;
    bool m_WriteBack;
};
