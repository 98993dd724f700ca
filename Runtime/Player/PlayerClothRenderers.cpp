/*
 * Connects cloth simulations to skinned mesh renderers through a static table of functions,
 * installed and uninstalled by address. A cloth finds its renderer by transform and links itself
 * to it; later calls skin the cloth renderers, then copy the simulated bounds and upload the
 * vertices.
 */
#include "Runtime/Player/PlayerClothRenderers.h"

#include "Runtime/Physics/ClothRendererServices.h"
#include "Runtime/Physics/ClothSimulation.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace PlayerClothRenderersDetail
{
const ClothRendererServices s_Services = {
    [](Transform& transform) -> SkinnedMeshRenderer* {
        // A linear search in which the first renderer on the transform wins; null tells the caller
        // there is none.
        for (SkinnedMeshRenderer& renderer : GetSkinnedMeshRenderers())
        {
            if (renderer.GetTransform() == &transform)
                return &renderer;
        }
        return nullptr;
    },
    [](SkinnedMeshRenderer& renderer, ClothSimulation* cloth) { renderer.SetCloth(cloth); },
    [](SkinnedMeshRenderer& renderer) { return renderer.GetMesh(); },
    [](SkinnedMeshRenderer& renderer) { return renderer.GetRootBoneTransform(); },
    [](dynamic_array<SkinnedMeshRenderer*>& renderers) { UpdateSkinnedMeshes(true, &renderers); },
    [](SkinnedMeshRenderer* const* renderers, int count) {
        for (int i = 0; i < count; ++i)
        {
            // A renderer without a cloth keeps its bounds, yet it is still passed to the upload
            // below.
            if (const ClothSimulation* cloth = renderers[i]->GetCloth())
                renderers[i]->SetWorldBounds(cloth->GetWorldBounds());
        }
        UploadClothVertices(renderers, count);
    },
};
} // namespace PlayerClothRenderersDetail

void InstallPlayerClothRenderers()
{
    SetClothRendererServices(&PlayerClothRenderersDetail::s_Services);
}

void UninstallPlayerClothRenderers()
{
    SetClothRendererServices(nullptr);
}
