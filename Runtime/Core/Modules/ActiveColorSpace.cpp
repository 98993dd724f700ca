#include "Runtime/Core/Modules/ActiveColorSpace.h"

#include <atomic>

// Written on the main thread; texture code may read the cache on other threads.
static std::atomic<PlayerSettingsColorSpaceReader> s_PlayerSettingsColorSpaceReader{nullptr};
static std::atomic<GraphicsColorSpaceCapabilityReader> s_GraphicsColorSpaceCapabilityReader{nullptr};
static std::atomic<SInt32> s_CachedActiveColorSpace{kUninitializedColorSpace};

void SetPlayerSettingsColorSpaceReader(PlayerSettingsColorSpaceReader reader)
{
    s_PlayerSettingsColorSpaceReader.store(reader);
    s_CachedActiveColorSpace.store(kUninitializedColorSpace);
}

void SetGraphicsColorSpaceCapabilityReader(GraphicsColorSpaceCapabilityReader reader)
{
    s_GraphicsColorSpaceCapabilityReader.store(reader);
}

bool GraphicsCapabilitiesAllowColorSpace()
{
    GraphicsColorSpaceCapabilityReader readCapability = s_GraphicsColorSpaceCapabilityReader.load();
    return readCapability != nullptr && readCapability();
}

SInt32 GetActiveColorSpace()
{
    PlayerSettingsColorSpaceReader readPlayerSettings = s_PlayerSettingsColorSpaceReader.load();
    SInt32 projectColorSpace = kGammaColorSpace;
    if (readPlayerSettings == nullptr || !readPlayerSettings(&projectColorSpace))
        return kUninitializedColorSpace;

    const SInt32 colorSpace = GraphicsCapabilitiesAllowColorSpace() ? projectColorSpace : kGammaColorSpace;
    s_CachedActiveColorSpace.store(colorSpace);
    return colorSpace;
}

SInt32 GetCachedActiveColorSpace()
{
    return s_CachedActiveColorSpace.load();
}
