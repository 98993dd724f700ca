#pragma once
// Built-in textures: textures that exist without any asset, made procedurally once graphics
// exist (the texture class makes them when the engine's graphics are initialised), hidden (hide
// flags 61) and reached through their instance IDs. Only the plain white and
// black 4 x 4 textures are made so far; the other built-ins (normal map, ramps, lookup tables,
// dither masks, cube maps, per-dimension defaults) come with the renderer's settings.
//
//   InitializeBuiltinTextures();              // once; later calls do nothing
//   Texture2D* white = GetWhiteTexture();      // "OrvexWhite", RGBA32 255,255,255,255, sRGB

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Textures/TextureFormat.h"

class Texture2D;

// Creates the built-in textures on the first call (answers 0); later calls answer non-zero at once.
int InitializeBuiltinTextures();
// Destroys the built-in textures (at shutdown); InitializeBuiltinTextures makes them again.
void CleanupBuiltinTextures();
// The textures, null before InitializeBuiltinTextures or once destroyed. No creation, no checks.
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();

// A hidden texture created from code, every texel of level 0 the given bytes (one pixel of the
// format, at most 16 bytes), then applied (mips rebuilt when asked). Null when the texture cannot
// be made (the reason is logged).
Texture2D* BuildBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, const UInt8* texel,
                                 int colorSpace, bool mipmaps);
