#include "Scripts/App/AppEngineSeams.h"

#include "Scripts/Engine/Textures/Textures.h"
#include "Scripts/Map/TileBehaviour.h"

namespace OrvexApp
{
namespace AppEngineSeamsDetail
{
OrvexEngine::Texture* LoadNoTexture(Kestro::String*)
{
    return nullptr;
}

void KeepTextureOnTile(OrvexEngine::GameObject* quad, OrvexEngine::Texture* texture, std::int32_t)
{
    OrvexSlippyMap::TileBehaviour* tile = quad->GetComponent<OrvexSlippyMap::TileBehaviour>();
    if (OrvexEngine::Object::op_Implicit(tile))
    {
        const bool isTexture2D =
            texture != nullptr && texture->IsInstanceOf(Kestro::ClassOf<OrvexEngine::Texture2D*>());
        tile->m_Texture = isTexture2D ? static_cast<OrvexEngine::Texture2D*>(texture) : nullptr;
    }
}

const AppEngineCalls kDefaults{&LoadNoTexture, &KeepTextureOnTile};
const AppEngineCalls* s_Calls = &kDefaults;
} // namespace AppEngineSeamsDetail

const AppEngineCalls& GetAppEngineCalls()
{
    return *AppEngineSeamsDetail::s_Calls;
}

void SetAppEngineCalls(const AppEngineCalls* calls)
{
    AppEngineSeamsDetail::s_Calls = calls != nullptr ? calls : &AppEngineSeamsDetail::kDefaults;
}
} // namespace OrvexApp
