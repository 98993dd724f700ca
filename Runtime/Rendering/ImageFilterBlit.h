#pragma once
// Plain copies between textures for image filters and command buffers: the built-in copy
// material ("Hidden/BlitCopy") and the copy that grabs the screen when there is no source.
//
//   BlitCopyOrGrab(cameraImage, filtered);   // a full-screen copy through the copy material
//   BlitCopyOrGrab(nullptr, grabbed);        // the current camera's pixels of the bound target

class RenderTexture;
class Texture;
namespace Orvex
{
class Material;
}

// The material of "Hidden/BlitCopy", made on first use and kept; while the shader is missing, logs
// "Unable to use Blit. Shader is not yet initialized!" on every call and answers null.
Orvex::Material* GetBlitCopyMaterial();
// Forgets the kept material (runtime clean-up, and tests that change the shaders).
void ForgetBlitCopyMaterial();

// Without a source: copies the current camera's pixel rectangle (or the destination's size
// without a camera) of the bound target into the destination. Otherwise a blit of every pass of
// the copy material into the destination; nothing when the copy material is unavailable.
void BlitCopyOrGrab(Texture* source, RenderTexture* destination);
