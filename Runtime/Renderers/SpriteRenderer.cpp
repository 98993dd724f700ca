#include "Runtime/Renderers/SpriteRenderer.h"

ORVEX_IMPLEMENT_CLASS(SpriteRenderer, SpriteRenderer, nullptr, nullptr, nullptr)

SpriteRenderer::SpriteRenderer(MemoryLabel label) : Renderer(label, kRendererSprite)
{
    // Sprites use neither light nor reflection probes.
    m_LightProbeUsage = 0;
    m_ReflectionProbeUsage = 0;
}
