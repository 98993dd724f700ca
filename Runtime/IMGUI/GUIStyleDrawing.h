#pragma once
// The GUI's drawing resources: the clip materials made from "Internal-GUITextureClip.shader" and
// "Internal-GUITextureClipText.shader" (made on first use), the clip texture "OrvexGUIClip" bound as
// the global "_GUIClipTexture", and the draws of clipped textures and laid-out text.
//
// Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

class GUIState;
class GUIStyle;
class GeneratedText;
class Texture;
class Texture2D;
namespace Orvex
{
class Material;
}

Orvex::Material* GetGUIClipMaterial();
Orvex::Material* GetGUIClipTextMaterial();
// 16 x 16 alpha, a one-texel transparent frame around an opaque interior; point-sampled, clamped.
Texture2D* GetGUIClipTexture();
// The module's shutdown: materials and the clip texture go.
void CleanupGUIStyleDrawing();

// The texture as a nine-slice with the GUI clip material; the colour in 8 bits per channel.
void DrawClippedGUITexture(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
                           const ColorRGBA& color);
// The generated text's mesh at the text rect's anchor, with the clip text material and the style's
// font texture.
void DrawGUIText(GUIState& state, const GUIStyle& style, GeneratedText& text, const Rectf& textRect);
