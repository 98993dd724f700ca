/*
 * Builds two constant tables of record ids, one indexed by operation number and one for the stream
 * itself, proves at compile time that they share no id, and answers the lookups from them.
 */
#include "Runtime/GfxDeviceThreaded/GfxCommands.h"

namespace GfxCommandsDetail
{
// The operation's number is the index, so entries must stand in the order of the operation enum.
// The count check below catches a missing entry, not a swapped one.
constexpr UInt32 kOperationCommands[] = {
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) Command,
#include "Runtime/GfxDevice/GfxDeviceOperations.def"
};
static_assert(sizeof(kOperationCommands) / sizeof(kOperationCommands[0]) == kGfxDeviceOpCount,
              "one command per operation");

constexpr UInt32 kStreamCommands[] = {
    kGfxCmd_Quit,           kGfxCmd_DynamicVBOReleaseChunk, kGfxCmd_DynamicVBODrawChunk, kGfxCmd_CallDisplayList,
    kGfxCmd_DisplayListEnd, kGfxCmd_SetCurrentStream,       kGfxCmd_ReturnToMainStream};

constexpr bool StreamCommandsAreFree()
{
    for (UInt32 own : kStreamCommands)
    {
        for (UInt32 operation : kOperationCommands)
        {
            if (own == operation)
                return false;
        }
    }
    return true;
}
static_assert(StreamCommandsAreFree(), "the stream's own records take ids no operation has");
} // namespace GfxCommandsDetail

GfxCommand GetGfxCommandOfOperation(GfxDeviceOp operation)
{
    return GfxCommand(GfxCommandsDetail::kOperationCommands[operation]);
}

bool IsAssignedGfxCommand(UInt32 id)
{
    using namespace GfxCommandsDetail;
    for (UInt32 command : kOperationCommands)
    {
        if (command == id)
            return true;
    }
    // Linear search is enough here: both tables are small constants, and an id found in neither is
    // unassigned.
    for (UInt32 command : kStreamCommands)
    {
        if (command == id)
            return true;
    }
    return false;
}
