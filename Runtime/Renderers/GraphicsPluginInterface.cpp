/*
 * Offers native plug-ins a constant table of three function pointers, which a start-up callback
 * registers under the GUID. Handlers added through the table go straight into the global
 * device-event callback list, so the table itself holds no state.
 */
#include "Runtime/Renderers/GraphicsPluginInterface.h"

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

const PluginInterfaceGUID kGraphicsPluginInterfaceGUID = {0xa4ddb544U, 0x7cba0a9cU, 0x6eb17b11U, 0x8c5ad492U};

namespace GraphicsPluginInterfaceDetail
{
int QueryDeviceRendererType()
{
    GfxDevice* device = GetGfxDevice();
    // Asked before a device exists, this answers with the null renderer instead of dereferencing a
    // null device.
    return device != nullptr ? int(device->GetRenderer()) : int(kGfxRendererNull);
}

void AddDeviceEventHandler(GraphicsDeviceEventHandler handler)
{
    GetGlobalCallbacks().gfxDeviceEvent.Register(handler);
}

void RemoveDeviceEventHandler(GraphicsDeviceEventHandler handler)
{
    GetGlobalCallbacks().gfxDeviceEvent.Unregister(handler);
}

const GraphicsPluginInterface s_Interface = {&QueryDeviceRendererType, &AddDeviceEventHandler,
                                             &RemoveDeviceEventHandler};

void RegisterGraphicsPluginInterface(void*)
{
    // The const is cast away just to pass the pointer: the table is a const object, so writing
    // through it would be undefined behaviour.
    GetPluginInterfaces().RegisterInterface(kGraphicsPluginInterfaceGUID,
                                            const_cast<GraphicsPluginInterface*>(&s_Interface));
}

RuntimeInitializeAndCleanup s_GraphicsPluginInterfaceRegistration(&RegisterGraphicsPluginInterface, nullptr);
} // namespace GraphicsPluginInterfaceDetail

const GraphicsPluginInterface& GetGraphicsPluginInterface()
{
    return GraphicsPluginInterfaceDetail::s_Interface;
}
