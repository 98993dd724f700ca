#pragma once
// Engine services the application asks for through one table, so that tests can record what was
// asked: loading a texture resource by path, and giving a marker quad its texture and render
// queue. The table starts with the engine's own: the resource loads through Resources (null when
// the player's resources have none at the path), and the quad's renderer gets a material of its
// own carrying the texture in the queue, which its tile component also keeps.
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
// Installs the calls (null: back to the engine's own). Main thread only.
void SetAppEngineCalls(const AppEngineCalls* calls);
} // namespace OrvexApp
