#pragma once
// Lights' halos and lens flares: a light registers its halo with the halo manager and its flare
// with the flare manager, and keeps both up to date. The render settings refresh every light of
// the light manager whenever they are applied (the lighting installs the refresh at start-up).
//
//   UpdateLightHalo(light);                 // after the light's record or state changed
//   UpdateLightFlare(light);
//   RefreshLightHalosAndFlares(0);          // every light: halo, then flare
//
// Main thread only.

#include "Runtime/Core/Math/Color.h"

struct SceneLight;

// Adds, updates or removes the light's halo: wanted while the record draws a halo and the light is
// enabled on a game object active in the hierarchy.
void UpdateLightHalo(SceneLight& light);
// Adds, updates or removes the light's flare: wanted while the record's flare resolves and the
// light is enabled on a game object active in the hierarchy.
void UpdateLightFlare(SceneLight& light);
// Walks the light manager: mode 0 halo then flare of each light, 1 halos only, 2 flares only, any
// other value nothing.
void RefreshLightHalosAndFlares(int mode);

// The halo colour of a record colour, intensity and halo strength: colour x intensity x the
// strength in gamma space, as 8-bit channels (clamped, rounded).
ColorRGBA32 HaloColorFor(const ColorRGBA& color, float intensity, float haloStrength);
