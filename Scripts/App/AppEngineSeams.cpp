/*
 * Keeps one pointer to a table of two functions, which callers reach through GetAppEngineCalls and
 * SetAppEngineCalls swaps. The defaults here load a texture through Resources and dress a marker
 * quad through its renderer and tile component.
 */
#include "Scripts/App/AppEngineSeams.h"

#include "Scripts/Engine/Core/Resources.h"
#include "Scripts/Engine/Materials/Materials.h"
#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/Engine/Textures/Textures.h"
#include "Scripts/Map/TileBehaviour.h"

namespace OrvexApp
{
namespace AppEngineSeamsDetail
{
OrvexEngine::Texture* LoadTextureResource(Kestro::String* path)
{
    if (path == nullptr)
        return nullptr;
    // The cast is unchecked and relies on the Texture type passed to Load.
    return static_cast<OrvexEngine::Texture*>(
        OrvexEngine::Resources::Load(path, OrvexEngine::TypeOf<OrvexEngine::Texture>()));
}

// Copes with missing parts: a gone quad ends it, while a missing renderer or tile skips only its
// own step.
void SetQuadMaterial(OrvexEngine::GameObject* quad, OrvexEngine::Texture* texture, std::int32_t renderQueue)
{
    if (!OrvexEngine::Object::op_Implicit(quad))
        return;
    auto* renderer = quad->GetComponent<OrvexEngine::Renderer>();
    // The renderer hands out a material of its own: markers built from other quads keep theirs.
    OrvexEngine::Material* material = OrvexEngine::Object::op_Implicit(renderer) ? renderer->get_material() : nullptr;
    if (OrvexEngine::Object::op_Implicit(material))
    {
        material->set_mainTexture(texture);
        material->set_renderQueue(renderQueue);
    }
    OrvexSlippyMap::TileBehaviour* tile = quad->GetComponent<OrvexSlippyMap::TileBehaviour>();
    if (OrvexEngine::Object::op_Implicit(tile))
    {
        // A texture of another kind still goes on the material, but the tile's Texture2D field is
        // set to null.
        const bool isTexture2D =
            texture != nullptr && texture->IsInstanceOf(Kestro::ClassOf<OrvexEngine::Texture2D*>());
        tile->m_Texture = isTexture2D ? static_cast<OrvexEngine::Texture2D*>(texture) : nullptr;
        if (OrvexEngine::Object::op_Implicit(material))
            tile->m_Material = material;
    }
}

const AppEngineCalls kDefaults{&LoadTextureResource, &SetQuadMaterial};
const AppEngineCalls* s_Calls = &kDefaults;
} // namespace AppEngineSeamsDetail

const AppEngineCalls& GetAppEngineCalls()
{
    return *AppEngineSeamsDetail::s_Calls;
}

// Keeps the pointer, not a copy, so the table must outlive its use. Null becomes the defaults, so
// s_Calls can be dereferenced untested.
void SetAppEngineCalls(const AppEngineCalls* calls)
{
    AppEngineSeamsDetail::s_Calls = calls != nullptr ? calls : &AppEngineSeamsDetail::kDefaults;
}
} // namespace OrvexApp
