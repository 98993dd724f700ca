/*
 * Holds the one installed device layer as an unowned pointer; callers must handle null.
 */
#include "Runtime/Objects/Loading/IGraphicsDeviceLayer.h"

namespace
{
IGraphicsDeviceLayer* s_GraphicsDeviceLayer = nullptr;
}

IGraphicsDeviceLayer* GetIGraphicsDeviceLayer()
{
    return s_GraphicsDeviceLayer;
}

void SetIGraphicsDeviceLayer(IGraphicsDeviceLayer* layer)
{
    s_GraphicsDeviceLayer = layer;
}
