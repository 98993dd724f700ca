#pragma once
// A culling test box whose lightmap indices and light-probe usage tests set.
//   LitTestRenderer box(Vector3f(0, 0, 10));   box.SetLightmapIndex(0);

#include "Runtime/Rendering/Testing/CullingTestSupport.h"

class LitTestRenderer : public TestBoxRenderer
{
public:
    using TestBoxRenderer::TestBoxRenderer;
    void SetLightmapIndex(UInt16 index) { m_LightmapIndex = index; }
    void SetLightProbeUsage(int usage) { m_LightProbeUsage = usage; }
};
