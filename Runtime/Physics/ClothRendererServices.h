#pragma once
// What cloth needs of skinned mesh renderers: finding the renderer of a transform, linking it to the
// cloth it feeds, its mesh and root bone, and the two halves of the cloth frame (skinning the
// cloth-driven renderers, which hand their buffers to their cloths through IPhysics, and uploading
// what the cloths wrote after the step). The renderers stand beside physics, not below it: the layer
// that links both installs its functions here. While none are installed no cloth finds a renderer
// and the before-rendering stage skins and uploads nothing.
//   if (const ClothRendererServices* services = GetClothRendererServices())
//       renderer = services->findRenderer(transform);

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class ClothSimulation;
class Mesh;
class SkinnedMeshRenderer;
class Transform;

struct ClothRendererServices
{
    // The skinned renderer whose own transform this is; null for none.
    SkinnedMeshRenderer* (*findRenderer)(Transform& transform);
    // The renderer feeds the cloth from now on (null: no cloth any more).
    void (*linkCloth)(SkinnedMeshRenderer& renderer, ClothSimulation* cloth);
    Mesh* (*getMesh)(SkinnedMeshRenderer& renderer);
    // The root bone, or the renderer's own transform without one; null without either.
    Transform* (*getRootBone)(SkinnedMeshRenderer& renderer);
    // The cloth pass of the skinning update: the renderers it skinned are listed, in order.
    void (*skinClothRenderers)(dynamic_array<SkinnedMeshRenderer*>& renderers);
    // After the cloth step: the listed renderers take their cloths' world bounds and upload their
    // cloth-driven vertices.
    void (*uploadClothRenderers)(SkinnedMeshRenderer* const* renderers, int count);
};

// The installed services (null restores the absent ones); the services must outlive their use.
void SetClothRendererServices(const ClothRendererServices* services);
const ClothRendererServices* GetClothRendererServices();
