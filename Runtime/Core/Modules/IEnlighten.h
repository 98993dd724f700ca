#pragma once
// Interface of the global illumination module; the module publishes its EnlightenRuntimeManager through SetIEnlighten.

class Object;
struct ColorRGBA;

class IEnlighten
{
public:
    virtual ~IEnlighten() = 0;

    // The renderer's emission colour changed: its realtime global-illumination system takes it.
    virtual void UpdateRendererEmission(Object& renderer, const ColorRGBA& color) {}
    // A scene finished loading and the lightmap settings took in its GI scene mapping.
    virtual void OnSceneLoaded(int sceneHandle) {}
    // The lightmap settings' GI scene mapping changed (a scene's part was removed); folder names
    // where the scene's GI data lies, empty for the data already loaded.
    virtual void UpdateFromLightmapSettings(const char* folder) {}
    // The renderer's albedo changed: its system is rendered again; false when it has none.
    virtual bool MarkRendererAlbedoDirty(int rendererInstanceID) { return false; }
    // Every system's albedo is rendered again.
    virtual void CollectSystemGuids() {}
};

inline IEnlighten::~IEnlighten() = default;
