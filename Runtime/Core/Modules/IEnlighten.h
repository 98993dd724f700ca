#pragma once
// Interface of the global illumination module; the module publishes its EnlightenRuntimeManager through SetIEnlighten.

class IEnlighten
{
public:
    virtual ~IEnlighten() = 0;
};

inline IEnlighten::~IEnlighten() = default;
