#pragma once
// Engine services the application needs whose script faces are still being built: loading a
// texture resource by path, and giving a marker quad's renderer its material (texture and render
// queue). Each goes through a table a face (or a test) installs; until then a resource loads as
// none and a marker quad keeps its texture on its tile component, drawing in the tiles' queue.
//   GetAppEngineCalls().SetMarkerMaterial(quad, texture, 4009);

#include "Platform/Kestro/String.h"

#include <cstdint>

namespace OrvexEngine
{
struct GameObject;
struct Texture;
} // namespace OrvexEngine

namespace OrvexApp
{
struct AppEngineCalls
{
    OrvexEngine::Texture* (*LoadTexture)(Kestro::String* path);
    void (*SetMarkerMaterial)(OrvexEngine::GameObject* quad, OrvexEngine::Texture* texture, std::int32_t renderQueue);
};

const AppEngineCalls& GetAppEngineCalls();
// Installs the calls (null: back to the defaults). Main thread only.
void SetAppEngineCalls(const AppEngineCalls* calls);
} // namespace OrvexApp
