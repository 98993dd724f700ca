#pragma once
// RawImage: any engine texture drawn as one quad over the element's rect, showing the uvRect part of
// it (a negative width or height mirrors it). Without a texture it falls back to the material's
// main texture, then to the white texture, but builds no geometry when it has no texture of its own
// or the material's.
//   image->set_texture(photo);  image->set_uvRect(Rect{0.5F, 0, 0.5F, 1});   // the right half

#include "Scripts/UI/Core/Masking.h"

namespace OrvexEngine
{
namespace UI
{
struct RawImage : MaskableGraphic
{
    Texture* m_Texture = nullptr;
    Rect m_UVRect = Rect{0, 0, 1, 1};

    RawImage() { m_LegacyMeshBuild = false; }

    Texture* get_mainTexture() override;
    Texture* get_texture() { return m_Texture; }
    void set_texture(Texture* texture);
    Rect get_uvRect() { return m_UVRect; }
    void set_uvRect(Rect rect);
    // The texture's size times the uvRect's, rounded, with the anchors collapsed to their minimum.
    void SnapToNativeSize() override;
    void OnPopulateMesh(VertexHelper* helper) override;
    using Graphic::OnPopulateMesh;
};
} // namespace UI
} // namespace OrvexEngine
