#pragma once
// The table through which native rendering plug-ins reach engine services: look an interface up
// by its 16-byte identifier, register an interface under one. The engine registers its own at
// start-up; plug-ins may register interfaces for each other. Also the render-event callbacks of
// loaded plug-ins, which the device runs between its plug-in brackets.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Startup/CallbackArray.h"

// Ordered by the unsigned 64-bit value b:a (b high), then by d:c.
struct PluginInterfaceGUID
{
    UInt32 a, b, c, d;

    bool operator<(const PluginInterfaceGUID& other) const;
    bool operator==(const PluginInterfaceGUID& other) const
    {
        return a == other.a && b == other.b && c == other.c && d == other.d;
    }
};

// The function table handed to plug-ins.
struct PluginInterfaces
{
    // The registered pointer, or null when the identifier is unknown.
    void* (*GetInterface)(const PluginInterfaceGUID& guid);
    // An identifier already registered keeps its first pointer.
    void (*RegisterInterface)(const PluginInterfaceGUID& guid, void* ptr);
};

// The table; the registry behind it exists between the runtime initialisers of order -1 and
// their cleanup (a call outside that answers null and registers nothing).
PluginInterfaces& GetPluginInterfaces();

// Render-event callbacks of the loaded native plug-ins, in plug-in order.
CallbackArray<int>& GetNativePluginRenderEventCallbacks();
