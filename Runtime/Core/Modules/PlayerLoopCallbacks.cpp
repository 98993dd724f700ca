#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"

// Zero-initialised storage: every entry is empty from program load, before any static constructor.
namespace
{
constinit PlayerLoopCallbacks s_PlayerLoopCallbacks = {};
}

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return s_PlayerLoopCallbacks;
}
