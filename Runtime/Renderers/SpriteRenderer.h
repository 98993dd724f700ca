#pragma once
// SpriteRenderer (class 212): a renderer of sprites. It stands registered under its class so
// that scenes and component rules that name it keep working; it has no sprite of its own yet and
// draws nothing.

#include "Runtime/Renderers/Renderer.h"

class SpriteRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)

public:
    explicit SpriteRenderer(MemoryLabel label);

    void RenderSubset(int subsetIndex, const VertexInputBindings* channels) override {}
};
