/*
 * Lets the legacy animation read and change renderers that it holds as plain Object references,
 * through one static table of functions. Installing hands over the table's address and
 * uninstalling puts null in its place. The entries that touch a renderer cast the object first,
 * and those that write a material property then go through MaterialCopy, so a wrong object type or
 * a bad slot ends in no write.
 */
#include "Runtime/Player/PlayerAnimatedRenderers.h"

#include "Runtime/Animation/AnimatedRendererServices.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/Renderer.h"

namespace PlayerAnimatedRenderersDetail
{
Renderer* AsRenderer(Object& object)
{
    return CastObjectTo<Renderer>(&object);
}

// The renderer's own copy of the material slot, or null for a slot out of range or empty.
Orvex::Material* MaterialCopy(Object& object, int index)
{
    Renderer* renderer = AsRenderer(object);
    // With two slots, indexes 0 and 1 pass, while -1 and 2 return null before the renderer is
    // asked for a copy.
    if (renderer == nullptr || index < 0 || index >= renderer->GetMaterialCount())
        return nullptr;
    return renderer->MakeMaterialInstance(index, true);
}

// The initialisers are positional, so their order must match the fields of
// AnimatedRendererServices. The colour and texture entries share one signature: swapping them
// would still compile.
const AnimatedRendererServices s_Services = {
    [](Object& object) {
        Renderer* renderer = AsRenderer(object);
        return renderer != nullptr && renderer->IsVisibleToAnyCamera();
    },
    [](Object& object) {
        Renderer* renderer = AsRenderer(object);
        return renderer != nullptr ? renderer->GetMaterialCount() : 0;
    },
    [](Object& object, int index, int propertyID, float value) {
        if (Orvex::Material* material = MaterialCopy(object, index))
            material->SetFloat(propertyID, value);
    },
    [](Object& object, int index, int propertyID, int component, float value) {
        if (Orvex::Material* material = MaterialCopy(object, index))
            material->SetColorComponent(propertyID, component, value);
    },
    [](Object& object, int index, int propertyID, int component, float value) {
        if (Orvex::Material* material = MaterialCopy(object, index))
            material->SetTextureScaleOffsetComponent(propertyID, component, value);
    },
    [](Object&, const char*) { return -1; },
    [](Object&, int, float) {},
    // No skinned mesh renderer component is registered, so none has a root bone.
    nullptr,
    [](Object& object) {
        if (Renderer* renderer = AsRenderer(object))
            renderer->ClearCustomProperties();
    },
};
} // namespace PlayerAnimatedRenderersDetail

void InstallPlayerAnimatedRenderers()
{
    SetAnimatedRendererServices(&PlayerAnimatedRenderersDetail::s_Services);
}

void UninstallPlayerAnimatedRenderers()
{
    SetAnimatedRendererServices(nullptr);
}
