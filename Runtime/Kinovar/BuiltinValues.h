#pragma once
// Name ids and the table of built-in value names. Every evaluation-core name (parameter, value,
// state, curve attribute) is known by the CRC-32 of its bytes; the 103 built-in names get theirs
// once, on the first call from any thread.
//
//   UInt32 id = GetBuiltinValueId(kBuiltinPositionX);   // == StringToHash("PositionX")

#include "Runtime/Core/Kernel/BaseTypes.h"

namespace kinovar
{
struct BuiltinValueName
{
    UInt32 id;
    const char* name;
};

enum
{
    kBuiltinGravityWeight = 43,
    kBuiltinPositionX = 92,
    kBuiltinQuaternionX = 95,
    kBuiltinScaleX = 99,
    kBuiltinDynamicCurve = 102,
    kBuiltinValueCount = 103
};

// The CRC-32 of the text's bytes as a signed id; 0 for null and for "".
SInt32 StringToHash(const char* text);
// The 103 records, built on the first call.
const BuiltinValueName* GetBuiltinValueTable();
// The id of built-in value index (0 to 102; not checked).
UInt32 GetBuiltinValueId(UInt32 index);
} // namespace kinovar
