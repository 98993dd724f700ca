#pragma once
// Every transfer backend, and the definition of a class's per-backend entries (see
// SerializeDefines.h): the binary, swapped and remap entries run the class's routine directly; the
// type tree and the converting read wrap it in the root node "Base" of the class's name.
//   ORVEX_IMPLEMENT_SERIALIZE(Camera)
// The macro names the class through ClassIDToString, which the class's own header brings with
// Object.h: serialization sits below the object model and does not include it.

#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"
#include "Runtime/Objects/Serialize/TypeTreeBuilder.h"

#define ORVEX_IMPLEMENT_SERIALIZE(QualifiedClass)                               \
    void QualifiedClass::WriteBinary(BinaryWriteTransfer& transfer)             \
    {                                                                           \
        Transfer(transfer);                                                     \
    }                                                                           \
    void QualifiedClass::ReadBinary(BinaryReadTransfer& transfer)               \
    {                                                                           \
        Transfer(transfer);                                                     \
    }                                                                           \
    void QualifiedClass::ReadBinarySwapped(SwappedBinaryReadTransfer& transfer) \
    {                                                                           \
        Transfer(transfer);                                                     \
    }                                                                           \
    void QualifiedClass::RemapObjectRefs(ObjectRefRemapTransfer& transfer)      \
    {                                                                           \
        Transfer(transfer);                                                     \
    }                                                                           \
    void QualifiedClass::BuildTypeTree(TypeTreeBuilder& transfer)               \
    {                                                                           \
        transfer.BeginRoot(ClassIDToString(QueryClassID()), this);              \
        Transfer(transfer);                                                     \
        transfer.EndNode();                                                     \
    }                                                                           \
    void QualifiedClass::ReadConverting(ConvertingReadTransfer& transfer)       \
    {                                                                           \
        if (transfer.BeginRoot(ClassIDToString(QueryClassID())))                \
        {                                                                       \
            Transfer(transfer);                                                 \
            transfer.EndField();                                                \
        }                                                                       \
    }
