#pragma once
// Global illumination settings, carried by the lightmap settings manager and read by the
// lighting and global illumination code. Serialized in this field order.

#include "Runtime/Core/Kernel/BaseTypes.h"

struct GISettings
{
    float bounceScale = 1.0F;                // "m_BounceScale"
    float indirectOutputScale = 1.0F;        // "m_IndirectOutputScale"
    float albedoBoost = 1.0F;                // "m_AlbedoBoost"
    float temporalCoherenceThreshold = 1.0F; // "m_TemporalCoherenceThreshold"
    UInt32 environmentLightingMode = 0;      // "m_EnvironmentLightingMode"
    bool enableBakedLightmaps = true;        // "m_EnableBakedLightmaps"
    bool enableRealtimeLightmaps = true;     // "m_EnableRealtimeLightmaps"

    // Realtime lightmaps on, and either environment mode 0 or baked lightmaps off.
    bool NeedsRealtimeEnvironment() const
    {
        return enableRealtimeLightmaps && (environmentLightingMode == 0 || !enableBakedLightmaps);
    }
};
