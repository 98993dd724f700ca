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
};

inline IEnlighten::~IEnlighten() = default;
