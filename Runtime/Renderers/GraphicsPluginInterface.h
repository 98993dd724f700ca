#pragma once
// The graphics interface native rendering plug-ins look up in the plug-in interface table: the
// renderer of the current device, and callbacks run on every device event (creation, shutdown,
// reset) in registration order. It is registered once at runtime start-up.
//
//   const GraphicsPluginInterface* graphics =
//       static_cast<const GraphicsPluginInterface*>(GetPluginInterfaces().GetInterface(kGraphicsPluginInterfaceGUID));
//   graphics->AddDeviceEventHandler(&OnDeviceEvent);

#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

typedef void (*GraphicsDeviceEventHandler)(int eventType);

struct GraphicsPluginInterface
{
    // The current device's renderer (GfxDeviceRenderer), the null renderer without a device.
    int (*QueryDeviceRendererType)();
    // At most 64 handlers: the 65th logs "Callback registration failed. Increase kMaxCallback." and
    // is not kept.
    void (*AddDeviceEventHandler)(GraphicsDeviceEventHandler handler);
    // Removes the first registration of the handler; nothing when it has none.
    void (*RemoveDeviceEventHandler)(GraphicsDeviceEventHandler handler);
};

extern const PluginInterfaceGUID kGraphicsPluginInterfaceGUID;

const GraphicsPluginInterface& GetGraphicsPluginInterface();
