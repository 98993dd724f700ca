#pragma once
// Drawing one texture into a render texture through a material: a full-screen quad per pass, the
// source bound as the material's "_MainTex" while it draws. Image effects, command buffers and
// scripts copy and filter images this way.
//
//   Graphics::Blit(cameraImage, filtered, rippleMaterial, -1, true);   // every pass, in order
//   Graphics::Blit(nullptr, target, clearMaterial, 0, true);           // pass 0, no source

#include "Runtime/Core/Math/Vector2.h"

class RenderTexture;
class Texture;
namespace Orvex
{
class Material;
}

namespace Graphics
{
// Binds the destination (null: the back buffer) at the cube face when setTarget is true or the
// bound target is multi-sampled, else draws into whatever is bound. Pass -1 draws every pass of the
// material's active sub-shader in order; a pass outside the material's passes logs "Invalid pass
// number (%d) for Graphics.Blit. Material=%s, npasses=%d" and draws nothing. With a source whose
// vertical texel size is negative the image is flipped; the matrices and "_MainTex" are given back
// afterwards. A destination that cannot be created is not drawn into (false).
bool Blit(Texture* source, RenderTexture* destination, Orvex::Material& material, int pass, bool setTarget,
          int cubeFace = -1, const Vector2f& scale = Vector2f(1.0F, 1.0F),
          const Vector2f& offset = Vector2f(0.0F, 0.0F));
} // namespace Graphics
