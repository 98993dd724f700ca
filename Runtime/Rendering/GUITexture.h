#pragma once
// Drawing one texture into a screen rectangle: the edges snapped to whole pixels, optionally as a
// nine-slice whose border insets keep their pixel size, with a colour and a material (null: the
// default GUI texture material of "Internal-GUITexture.shader"). The immediate-mode GUI draws its
// backgrounds, images, cursors and selections with it.
//
//   DrawGUITextureWithBorders(Rectf(10, 10, 100, 30), texture, 4, 4, 4, 4, ColorRGBA32(255, 255, 255, 255), nullptr);
//
// Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

class Texture;
namespace Orvex
{
class Material;
}

// One vertex of the drawing (24 bytes): position (z 0), colour as given, texture coordinate.
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24, "a GUI texture vertex is 24 bytes");

enum
{
    kGUITextureMaxVertices = 16,
    kGUITextureMaxIndices = 54,
    // Position, colour and the first texture coordinate.
    kGUITextureChannelMask = 13,
};

// The vertices and indices of the drawing: 4 and 6 without insets, 16 and 54 with any. textureWidth
// and textureHeight are the texture's data size (the insets' texture-coordinate share).
void BuildGUITextureGeometry(const Rectf& screenRect, int textureWidth, int textureHeight, const Rectf& sourceRect,
                             int left, int right, int top, int bottom, ColorRGBA32 color,
                             GUITextureVertex (&vertices)[kGUITextureMaxVertices], int& vertexCount,
                             UInt16 (&indices)[kGUITextureMaxIndices], int& indexCount);

// A null texture logs "DrawGUITexture: texture is null" and draws nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right, int top,
                    int bottom, ColorRGBA32 color, Orvex::Material* material);
void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Orvex::Material* material);
void DrawGUITextureWithBorders(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom,
                               ColorRGBA32 color, Orvex::Material* material);

// Binds the texture as the material's "_MainTex", scaled to the part of the GPU texture that holds
// its data when the device had to allocate it larger.
void SetGUITextureMainTex(Orvex::Material& material, Texture* texture);

// The material of the built-in shader resource of that name (hide flags 61), or null (the
// resource's error logged) when there is none. The GUI's own materials are made this way.
Orvex::Material* CreateGUIMaterialFromBuiltinShader(const char* shaderName);

// The default material, made on first use from "Internal-GUITexture.shader"; null without its
// shader. Destroyed by the cleanup.
Orvex::Material* GetDefaultGUITextureMaterial();
void CleanupGUITextureMaterials();
