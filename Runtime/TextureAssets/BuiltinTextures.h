#pragma once
// Built-in textures: textures that exist without any asset, made procedurally once graphics exist
// (the texture class makes them when the engine's graphics are initialised), hidden (hide flags
// 61) and reached through their instance IDs: white, black, red and grey defaults, a flat normal
// map, a grayscale ramp, a random-rotation tile, a halo falloff, the light attenuation curve, a
// black cube, one default texture per dimension, LOD dither masks and the specular lookup table.
// They are bound to the device's built-in texture names ("white", "bump", "_DitherMaskLOD2D", ...)
// so that every shader sees them without a material, and the defaults per dimension serve texture
// properties that have nothing bound.
//
//   InitializeBuiltinTextures();              // once; later calls do nothing
//   Texture2D* white = GetWhiteTexture();      // "OrvexWhite", RGBA32 255,255,255,255, sRGB

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/TextureFormat.h"

class Cubemap;
class Texture2D;
class Texture3D;
struct TexturePropertyRecord;

// Creates the built-in textures on the first call (answers 0); later calls answer non-zero at once.
int InitializeBuiltinTextures();
// Destroys the built-in textures (at shutdown); InitializeBuiltinTextures makes them again.
void CleanupBuiltinTextures();

// The textures, null before InitializeBuiltinTextures or once destroyed. No creation, no checks.
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Cubemap* GetBlackCubeTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
// Any built-in texture by its name ("OrvexHalo", "OrvexDitherMask3D", ...); null when none.
Texture2D* FindBuiltinTexture2D(const char* name);
Texture3D* FindBuiltinTexture3D(const char* name);
Cubemap* FindBuiltinCubemap(const char* name);

// Writes one texel of a w x h image (bytes of the format; 16-bit formats through the second form).
typedef void BuiltinTexelFill(UInt8* texel, int x, int y, int width, int height);
typedef void BuiltinTexelFill16(UInt16* texel, int x, int y, int width, int height);
typedef void BuiltinVolumeTexelFill(UInt8* texel, int x, int y, int z, int width, int height, int depth);

// A hidden texture created from code, every texel of level 0 the given bytes (one pixel of the
// format, at most 16 bytes), then applied (mips rebuilt when asked). Null when the texture cannot
// be made (the reason is logged).
Texture2D* BuildBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, const UInt8* texel,
                                 int colorSpace, bool mipmaps);
// The same, each texel written by the fill, row by row.
Texture2D* BuildBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinTexelFill* fill,
                                 int colorSpace, bool mipmaps);
Texture2D* BuildBuiltinTexture2D16(const char* name, int width, int height, TextureFormat format,
                                   BuiltinTexelFill16* fill, int colorSpace, bool mipmaps);
// Six size x size faces without mips, clamped.
Cubemap* BuildBuiltinCubemap(const char* name, int size, TextureFormat format, BuiltinTexelFill* fill, int colorSpace);
Texture3D* BuildBuiltinTexture3D(const char* name, int width, int height, int depth, TextureFormat format,
                                 BuiltinVolumeTexelFill* fill, int colorSpace);
// "OrvexDitherMask2D" (4 x 64) and, with volume textures, "OrvexDitherMask3D" (4 x 4 x 16).
void BuildDitherMasks();
// Stores the built-in textures into the current device's built-in texture slots.
void BindBuiltinTexturesToDevice();

// The sixteen 4 x 4 dither patterns, pattern k at bytes 16k to 16k + 15.
void ComputeDitherMaskBytes(UInt8 bytes[256]);
