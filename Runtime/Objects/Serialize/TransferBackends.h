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

// The six entries with their bodies: Scope is "Class::" outside the class and empty inside it,
// where Specifier is "override"; RootName names the type tree's root.
#define ORVEX_SERIALIZE_ENTRIES(Scope, Specifier, RootName)                     \
    void Scope WriteBinary(BinaryWriteTransfer& transfer) Specifier             \
    {                                                                           \
        Transfer(transfer);                                                     \
    }                                                                           \
    void Scope ReadBinary(BinaryReadTransfer& transfer) Specifier               \
    {                                                                           \
        Transfer(transfer);                                                     \
    }                                                                           \
    void Scope ReadBinarySwapped(SwappedBinaryReadTransfer& transfer) Specifier \
    {                                                                           \
        Transfer(transfer);                                                     \
    }                                                                           \
    void Scope RemapObjectRefs(ObjectRefRemapTransfer& transfer) Specifier      \
    {                                                                           \
        Transfer(transfer);                                                     \
    }                                                                           \
    void Scope BuildTypeTree(TypeTreeBuilder& transfer) Specifier               \
    {                                                                           \
        transfer.BeginRoot(RootName, this);                                     \
        Transfer(transfer);                                                     \
        transfer.EndNode();                                                     \
    }                                                                           \
    void Scope ReadConverting(ConvertingReadTransfer& transfer) Specifier       \
    {                                                                           \
        if (transfer.BeginRoot(RootName))                                       \
        {                                                                       \
            Transfer(transfer);                                                 \
            transfer.EndField();                                                \
        }                                                                       \
    }

#define ORVEX_IMPLEMENT_SERIALIZE(QualifiedClass) \
    ORVEX_SERIALIZE_ENTRIES(QualifiedClass::, , ClassIDToString(QueryClassID()))
