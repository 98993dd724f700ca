#pragma once
// The renderer services the legacy animation uses (visibility for culling, the renderers' own
// material copies for animated properties), over the renderer components. Skinned mesh renderers
// do not exist in this engine: blend shapes stay unbound.

void InstallPlayerAnimatedRenderers();
void UninstallPlayerAnimatedRenderers();
