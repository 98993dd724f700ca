#pragma once
// Declares, inside a class that has a transfer routine, its entries for the six backends:
//   class Camera : public Behaviour
//   {
//       ORVEX_DECLARE_OBJECT_CLASS(Camera, Behaviour)
//       ORVEX_DECLARE_SERIALIZE
//       template<typename TransferFunction> void Transfer(TransferFunction& transfer);
//   };
// and ORVEX_IMPLEMENT_SERIALIZE(Camera) in its .cpp (TransferBackends.h) defines them. A class
// without its own fields declares nothing and keeps its base class's entries.

class BinaryWriteTransfer;
class BinaryReadTransfer;
class SwappedBinaryReadTransfer;
class ObjectRefRemapTransfer;
class TypeTreeBuilder;
class ConvertingReadTransfer;

#define ORVEX_DECLARE_SERIALIZE                                           \
    void WriteBinary(BinaryWriteTransfer& transfer) override;             \
    void ReadBinary(BinaryReadTransfer& transfer) override;               \
    void ReadBinarySwapped(SwappedBinaryReadTransfer& transfer) override; \
    void RemapObjectRefs(ObjectRefRemapTransfer& transfer) override;      \
    void BuildTypeTree(TypeTreeBuilder& transfer) override;               \
    void ReadConverting(ConvertingReadTransfer& transfer) override;
