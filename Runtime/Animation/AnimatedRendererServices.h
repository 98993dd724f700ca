#pragma once
// What legacy animation needs of renderers: whether one is visible, its material count, writes into
// its own copies of its materials, and the blend shapes of a skinned mesh renderer. The renderers
// sit beside animation, not below it: the layer that links both installs its functions here. While
// none are installed no renderer is visible, renderers have no materials and no blend shapes, so
// animated material properties and blend shapes stay unbound or write nothing.
//
// Renderers tell their watchers of changes through their object event callbacks: kind 0 (became
// visible), 1 (became invisible) and 2 (being destroyed, sent by every object).

#include "Runtime/Core/Kernel/BaseTypes.h"

class Object;

struct AnimatedRendererServices
{
    // The renderer is visible to some camera.
    bool (*isVisible)(Object& renderer);
    // The number of materials of the renderer.
    int (*getMaterialCount)(Object& renderer);
    // Writes into the renderer's own copy of material `index` (made on first write): a float property
    // (kind 12), one component 0 to 3 of a colour or vector (13), or one component of a texture's
    // scale and offset (14: 0 scale x, 1 scale y, 2 offset x, 3 offset y).
    void (*setMaterialFloat)(Object& renderer, int index, int propertyID, float value);
    void (*setMaterialVectorComponent)(Object& renderer, int index, int propertyID, int component, float value);
    void (*setMaterialTextureScaleOffsetComponent)(Object& renderer, int index, int propertyID, int component,
                                                   float value);
    // The index of the named blend shape of a skinned mesh renderer's mesh; -1 without a mesh or such
    // shape.
    int (*getBlendShapeIndex)(Object& renderer, const char* name);
    void (*setBlendShapeWeight)(Object& renderer, int index, float weight);
    // The name hash of the root bone of a skinned mesh renderer's mesh; false without a mesh. May be
    // null (no skinned mesh then has a root bone).
    bool (*getRootBoneNameHash)(Object& renderer, UInt32& hash);
    // Lets the renderer's block of material property values written by animation go. May be null
    // (no renderer keeps such a block then).
    void (*releaseAnimatedProperties)(Object& renderer);
};

// The installed services (null restores the absent ones); the services must outlive their use.
void SetAnimatedRendererServices(const AnimatedRendererServices* services);
const AnimatedRendererServices* GetAnimatedRendererServices();
