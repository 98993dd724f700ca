#pragma once
// The graphics device layer's three callback lists, in which the subsystems above the device keep
// work that must be redone or dropped when the device's resources change: the text module's
// generated texts (list 0) and dynamic font textures (list 1), and the per-frame draws the render
// manager and the canvas module hold (list 2). Subsystems register at their start-up and
// unregister at their clean-up; the device layer decides when each list runs, so every callback
// must be safe outside rendering.
//   GetGfxDeviceCallbacks(kGfxCallbacksFrameDraws).Register(&ClearAllIntermediateRenderers);

#include "Runtime/Core/Kernel/Startup/CallbackArray.h"

enum GfxDeviceCallbackList
{
    kGfxCallbacksGeneratedTexts = 0,
    kGfxCallbacksFontTextures = 1,
    kGfxCallbacksFrameDraws = 2,
    kGfxDeviceCallbackListCount = 3,
};

// The list of that number (0, 1 or 2); any other number gives a spare list that nothing runs.
CallbackArray<>& GetGfxDeviceCallbacks(int list);
