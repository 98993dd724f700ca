/*
 * Keeps a stack of accumulated meta flags, whose top accompanies each reference to the functor.
 */
#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"

ObjectRefRemapTransfer::ObjectRefRemapTransfer(UInt32 flags, GenerateIDFunctor& functor, bool writeBack)
    : TransferBase(flags), m_Functor(functor), m_MetaFlags(kMemSerialization), m_WriteBack(writeBack)
{
    m_MetaFlags.reserve(4);
    // The base entry lets back() work before any push; pops must match pushes.
    m_MetaFlags.push_back(0);
}

void ObjectRefRemapTransfer::PushMetaFlags(UInt32 flags)
{
    m_MetaFlags.push_back(m_MetaFlags.back() | flags);
}

void ObjectRefRemapTransfer::PopMetaFlags()
{
    m_MetaFlags.pop_back();
}
