#pragma once
// The ids of the threaded device's command stream: one record kind per device operation, made
// from the operation list (GfxDeviceOperations.def, its Command column), and the few records of
// the stream itself. A record is its 32-bit id followed by the blocks its kind lays out
// (GfxCommandCodec.h); the worker (GfxDeviceWorker.h) replays it on the real device.

#include "Runtime/GfxDevice/GfxDevice.h"

enum GfxCommand : UInt32
{
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) kGfxCmd_##Name = Command,
#include "Runtime/GfxDevice/GfxDeviceOperations.def"

    // Records of the stream itself, which replay no operation of their own name.
    kGfxCmd_Quit = 10094,
    kGfxCmd_DynamicVBOReleaseChunk = 10102,
    kGfxCmd_DynamicVBODrawChunk = 10103,
    kGfxCmd_CallDisplayList = 10105,
    kGfxCmd_DisplayListEnd = 10106,
    kGfxCmd_SetCurrentStream = 10154,
    kGfxCmd_ReturnToMainStream = 10155,
    // The programs of a pass with their prepared parameter blocks (GfxThreadableDevice's binding).
    kGfxCmd_SetShadersThreadable = 10031,
};

// The command of an operation.
GfxCommand GetGfxCommandOfOperation(GfxDeviceOp operation);
// Whether the worker knows the id: every operation's, and the stream's own.
bool IsAssignedGfxCommand(UInt32 id);
