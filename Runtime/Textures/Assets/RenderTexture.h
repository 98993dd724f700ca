#pragma once
// RenderTexture (class 84): a texture the device renders into. Only its place in the texture
// family stands so far: its render surfaces, sizes and formats come with the render-texture
// subsystem; until then it holds no data and reaches no device.

#include "Runtime/Textures/Assets/Texture.h"

class RenderTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderTexture, Texture)

    explicit RenderTexture(MemoryLabel label) : Texture(label) {}

    int SerializedDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    void DropGPUCopy(bool) override {}
    void ReuploadToGPU() override {}
    bool CopyPixelsToImage(const RasterView&, int, bool, int) const override { return false; }
};
