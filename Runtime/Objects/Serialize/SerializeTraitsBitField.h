#pragma once
// A layer mask as stored: one 32-bit word "m_Bits" of the node "BitField" (version 2). Masks stored
// by version 1 kept one bit (bit 5) for the built-in layers above the first 16; the converting
// reader turns it into those sixteen bits.

#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"

#include <type_traits>

struct BitField
{
    UInt32 bits = 0;
};

template<>
struct SerializeTraits<BitField> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "BitField"; }
    template<typename TransferFunction>
    static void Transfer(BitField& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.bits, "m_Bits", 0x400001);
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        {
            if (transfer.IsVersion(1) && (data.bits & 0x20))
                data.bits |= 0xFFFF0000u;
        }
    }
};
