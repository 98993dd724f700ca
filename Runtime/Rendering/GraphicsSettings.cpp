/*
 * Supplies the settings manager's defaults, its selection of a shader setting by kind and the two
 * ways to reach it through the manager table. The reading accessor goes through the writing one,
 * so a single switch decides which member a kind means.
 */
#include "Runtime/Rendering/GraphicsSettings.h"

#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Rendering/RenderManager.h"

ORVEX_IMPLEMENT_CLASS(GraphicsSettings, GraphicsSettings, &InitializeRenderManager, nullptr, &CleanupRenderManager)
ORVEX_IMPLEMENT_SERIALIZE(GraphicsSettings)

GraphicsSettings::GraphicsSettings(MemoryLabel label)
    : GlobalGameManager(label), m_AlwaysIncludedShaders(label), m_PreloadedShaders(label)
{
}

void GraphicsSettings::Reset()
{
    Super::Reset();
    // All three modes return to on, including one that had been stored as 0.
    m_Deferred.m_Mode = 1;
    m_DeferredReflections.m_Mode = 1;
    m_LegacyDeferred.m_Mode = 1;
    m_ShaderSettings.useScreenSpaceShadows = false;
}

int GraphicsSettings::WarmUpPreloadedShaders()
{
    int warmed = 0;
    for (const ShaderVariantCollectionReference& entry : m_PreloadedShaders)
    {
        // A collection would be warmed up here (ShaderVariantCollection::WarmUp); stored
        // collections have no class to be loaded as, so their references never resolve.
        if (entry.Resolve() != nullptr)
            ++warmed;
    }
    return warmed;
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSetting(int kind) const
{
    // Casting const away changes nothing here, as the writing accessor merely picks a member.
    return const_cast<GraphicsSettings*>(this)->GetBuiltinShaderSettingForWriting(kind);
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettingForWriting(int kind)
{
    switch (kind)
    {
        case kDeferredReflections: return m_DeferredReflections;
        case kLegacyDeferred: return m_LegacyDeferred;
        default: return m_Deferred;
    }
}

GraphicsSettings& GetGraphicsSettings()
{
    // The cast is unchecked and relies on the slot, derived from the class ID, holding a
    // GraphicsSettings.
    return *static_cast<GraphicsSettings*>(GetManagerFromTable(GraphicsSettings::kManagerTableSlot));
}

GraphicsSettings* PeekGraphicsSettings()
{
    return static_cast<GraphicsSettings*>(PeekManagerTable(GraphicsSettings::kManagerTableSlot));
}
