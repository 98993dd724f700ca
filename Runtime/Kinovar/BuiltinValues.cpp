/*
 * Turns names into CRC-32 ids and keeps a table of the built-in names with theirs. One private
 * function computes the id for arbitrary text and for the table, so an id looked up by index
 * equals the one hashed from the same name. The table is built on first use and only read
 * afterwards.
 */
#include "Runtime/Kinovar/BuiltinValues.h"

#include "Runtime/Core/Hashing/CRC32.h"

#include <cstring>

namespace kinovar
{
namespace
{
// clang-format off
const char* const kBuiltinNames[kBuiltinValueCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value",
    "MinMin", "MinMax", "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD",
    "RangeE", "WeightA", "WeightB", "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD",
    "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime", "PreviousValue", "GravityWeight",
    "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI", "XO",
    "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT",
    "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt",
    "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT",
    "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT", "RightFootStableQ",
    "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ",
    "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ",
    "DynamicCurve",
};
// clang-format on

UInt32 NameId(const char* text)
{
    // strlen must not be given null, so null gets id 0 here.
    if (text == nullptr)
        return 0;
    // The length leaves out the terminating zero, so only the text's own bytes are hashed.
    return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

struct BuiltinTable
{
    // Record i belongs to kBuiltinNames[i]. The order of the names is therefore part of the
    // interface: GravityWeight has to stay at 43 to match kBuiltinGravityWeight in the header.
    BuiltinValueName records[kBuiltinValueCount];
    BuiltinTable()
    {
        std::memset(records, 0, sizeof(records));
        for (int i = 0; i < kBuiltinValueCount; ++i)
            records[i] = BuiltinValueName{NameId(kBuiltinNames[i]), kBuiltinNames[i]};
    }
};
} // namespace

// The cast keeps the 32 bits, so 0xCBF43926 comes back as -873187034. Cast to UInt32 before
// comparing with a table id.
SInt32 StringToHash(const char* text)
{
    return SInt32(NameId(text));
}

const BuiltinValueName* GetBuiltinValueTable()
{
    // A function-local static is built once; concurrent first callers wait for the builder.
    static const BuiltinTable s_Table;
    // The records live in static storage, so callers may keep the pointer and must not free it.
    return s_Table.records;
}

UInt32 GetBuiltinValueId(UInt32 index)
{
    return GetBuiltinValueTable()[index].id;
}
} // namespace kinovar
