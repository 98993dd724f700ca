#pragma once
// RenderTexture (class 84): a texture the device renders into. Only its place in the texture
// family and its size stand so far: its render surfaces and formats come with the render-texture
// subsystem; until then it holds no data and reaches no device.

#include "Runtime/TextureAssets/Texture.h"

class RenderTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderTexture, Texture)

    explicit RenderTexture(MemoryLabel label) : Texture(label), m_Width(0), m_Height(0) {}

    int SerializedDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetWidth(int width) { m_Width = width; }
    void SetHeight(int height) { m_Height = height; }
    void DropGPUCopy(bool) override {}
    void ReuploadToGPU() override {}
    bool CopyPixelsToImage(const RasterView&, int, bool, int) const override { return false; }

private:
    int m_Width;
    int m_Height;
};
