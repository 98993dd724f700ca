#pragma once
// The colour space the player renders in. Rendering code asks GetActiveColorSpace wherever it needs
// it; texture code reads the cached value.
//
// The value comes from the player settings and the graphics capabilities, which install readers
// here when they come into being (the core sits below both): without the player settings'
// reader there are no player settings yet, and without the capability reader the graphics device
// does not let the project's colour space take effect.

#include "Runtime/Core/Kernel/BaseTypes.h"

enum ColorSpace
{
    kUninitializedColorSpace = -1, // before the player settings exist
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// Answers false while no player settings exist; otherwise stores their m_ActiveColorSpace.
typedef bool (*PlayerSettingsColorSpaceReader)(SInt32* activeColorSpace);
// Whether the graphics capabilities allow the project's active colour space to take effect.
typedef bool (*GraphicsColorSpaceCapabilityReader)();

// Null removes a reader. Changing the player settings' reader forgets the cached value, which
// belonged to the settings read before.
void SetPlayerSettingsColorSpaceReader(PlayerSettingsColorSpaceReader reader);
void SetGraphicsColorSpaceCapabilityReader(GraphicsColorSpaceCapabilityReader reader);

// Whether the capability reader lets the project's colour space take effect (false without one).
bool GraphicsCapabilitiesAllowColorSpace();

// kUninitializedColorSpace, uncached, while no player settings exist. Otherwise the player
// settings' colour space when the graphics capabilities allow it, else gamma; the answer is cached.
SInt32 GetActiveColorSpace();
// The value GetActiveColorSpace last cached; kUninitializedColorSpace until it cached one.
SInt32 GetCachedActiveColorSpace();
