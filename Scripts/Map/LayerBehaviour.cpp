/*
 * Registers the layer base class with the script runtime: its map and zoom range as private
 * fields, their accessors, and the refresh call.
 */
#include "Scripts/Map/LayerBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapImage.h"

KESTRO_CLASS(OrvexSlippyMap::LayerBehaviour, OrvexEngine::MonoBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "LayerBehaviour")
{
    using OrvexSlippyMap::LayerBehaviour;
    c.Field("m_Map", &LayerBehaviour::m_Map, Kestro::kFieldPrivate);
    c.Field("m_MinZoom", &LayerBehaviour::m_MinZoom, Kestro::kFieldPrivate);
    c.Field("m_MaxZoom", &LayerBehaviour::m_MaxZoom, Kestro::kFieldPrivate);
    c.Method<&LayerBehaviour::get_Map>("get_Map");
    c.Method<&LayerBehaviour::set_Map>("set_Map");
    c.Method<&LayerBehaviour::get_MinZoom>("get_MinZoom");
    c.Method<&LayerBehaviour::set_MinZoom>("set_MinZoom");
    c.Method<&LayerBehaviour::get_MaxZoom>("get_MaxZoom");
    c.Method<&LayerBehaviour::set_MaxZoom>("set_MaxZoom");
    // The registered method is the wrapper, whose virtual C++ call reaches the concrete layer's
    // override even when the caller holds only a base reference.
    c.Method<&LayerBehaviour::CallRefreshContent>("RefreshContent", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
