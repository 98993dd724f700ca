#pragma once
// LayerBehaviour: the base of every map layer, a script component on a child object of the map.
// It knows its map and the zoom range in which the map refreshes it; the concrete layers redraw
// themselves in RefreshContent.

#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexSlippyMap
{
struct MapBehaviour;

struct LayerBehaviour : OrvexEngine::MonoBehaviour
{
    MapBehaviour* m_Map;
    float m_MinZoom;
    float m_MaxZoom;

    MapBehaviour* get_Map() { return m_Map; }
    void set_Map(MapBehaviour* map) { m_Map = map; }
    float get_MinZoom() { return m_MinZoom; }
    void set_MinZoom(float zoom) { m_MinZoom = zoom; }
    float get_MaxZoom() { return m_MaxZoom; }
    void set_MaxZoom(float zoom) { m_MaxZoom = zoom; }

    // Redraws the layer for the map's centre and zoom; nothing in the base.
    virtual void RefreshContent() {}
    void CallRefreshContent() { RefreshContent(); }
};
} // namespace OrvexSlippyMap
