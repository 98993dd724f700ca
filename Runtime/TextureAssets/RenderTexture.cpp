#include "Runtime/TextureAssets/RenderTexture.h"

ORVEX_IMPLEMENT_CLASS(RenderTexture, RenderTexture, nullptr, nullptr, nullptr)
