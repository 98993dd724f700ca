#pragma once
// The state objects the threaded device's client hands its callers in place of the real device's:
// each keeps the description it was made for and, once the worker (or the client, while it calls
// the real device itself) has made it, the real device's object. Records that name them are
// resolved to the real objects when they are performed, never when they are written.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ClientDeviceBlendState : DeviceBlendState
{
    DeviceBlendState* real = nullptr;
};
struct ClientDeviceDepthState : DeviceDepthState
{
    DeviceDepthState* real = nullptr;
};
struct ClientDeviceStencilState : DeviceStencilState
{
    DeviceStencilState* real = nullptr;
};
struct ClientDeviceRasterState : DeviceRasterState
{
    DeviceRasterState* real = nullptr;
};

// The real object behind a client object; every other value is itself.
template<typename T>
inline T&& ResolveClientObject(T&& value)
{
    return static_cast<T&&>(value);
}
inline const DeviceBlendState* ResolveClientObject(const DeviceBlendState* state)
{
    return state != nullptr ? static_cast<const ClientDeviceBlendState*>(state)->real : nullptr;
}
inline const DeviceDepthState* ResolveClientObject(const DeviceDepthState* state)
{
    return state != nullptr ? static_cast<const ClientDeviceDepthState*>(state)->real : nullptr;
}
inline const DeviceStencilState* ResolveClientObject(const DeviceStencilState* state)
{
    return state != nullptr ? static_cast<const ClientDeviceStencilState*>(state)->real : nullptr;
}
inline const DeviceRasterState* ResolveClientObject(const DeviceRasterState* state)
{
    return state != nullptr ? static_cast<const ClientDeviceRasterState*>(state)->real : nullptr;
}
