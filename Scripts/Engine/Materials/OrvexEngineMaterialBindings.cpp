/*
 * Gives the script classes Material, Shader and Graphics their native side: a call arrives with
 * script wrappers, resolves them to native objects, runs the engine's material, shader or blit
 * code and wraps an object result again. Wrappers are resolved in two ways, through
 * ScriptingReference::GetNative for the material being worked on, and through a cast of the cached
 * pointer where null is an answer the function deals with. Material properties are addressed by an
 * integer ID, which Shader_PropertyToID makes from the property's text. The function at the end
 * ties the native functions to their script names.
 */
#include "Scripts/Engine/Materials/OrvexEngineMaterialBindings.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Materials/GraphicsBlit.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedStringArg.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture.h"

namespace orvex_engine_material_bindings
{
// The script object exists before its native material does; binding the two here is what lets
// later calls on the same wrapper reach the material.
void Material_Internal_CreateWithShader(ScriptingObjectPtr wrapper, ScriptingObjectPtr shader)
{
    Shader* native = ScriptingReference<Shader>::GetNative(shader);
    BindScriptingWrapper(wrapper, Orvex::Material::NewForShader(native, 0));
}

// CreateCopy takes the source by reference, so the wrapper has to resolve to a material before
// this line can run.
void Material_Internal_CreateWithMaterial(ScriptingObjectPtr wrapper, ScriptingObjectPtr source)
{
    Orvex::Material* native = ScriptingReference<Orvex::Material>::GetNative(source);
    BindScriptingWrapper(wrapper, Orvex::Material::CreateCopy(*native, 0));
}

// Colours cross the boundary by pointer in both directions: this setter reads through it, and the
// getter below writes its result through it.
void Material_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, std::int32_t nameID, const ColorRGBA* colour)
{
    ScriptingReference<Orvex::Material>::GetNative(self)->SetColor(nameID, *colour);
}

void Material_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, std::int32_t nameID, ColorRGBA* colour)
{
    *colour = ScriptingReference<Orvex::Material>::GetNative(self)->GetColor(nameID);
}

void Material_SetTexture(ScriptingObjectPtr self, std::int32_t nameID, ScriptingObjectPtr texture)
{
    // The material and the texture are resolved differently because a null texture is a meaningful
    // value here, while the material is the object being changed.
    Orvex::Material* material = ScriptingReference<Orvex::Material>::GetNative(self);
    // A null or dead texture wrapper clears the texture.
    material->SetTexture(nameID, CastObjectTo<Texture>(ScriptingObjectGetCachedPtr(texture)));
}

ScriptingObjectPtr Material_GetTexture(ScriptingObjectPtr self, std::int32_t nameID)
{
    Texture* texture = ScriptingReference<Orvex::Material>::GetNative(self)->GetTexture(nameID);
    // An unset property has no native texture to wrap, so the script gets null.
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}

void Material_SetFloat(ScriptingObjectPtr self, std::int32_t nameID, float value)
{
    ScriptingReference<Orvex::Material>::GetNative(self)->SetFloat(nameID, value);
}

bool Material_HasProperty(ScriptingObjectPtr self, std::int32_t nameID)
{
    return ScriptingReference<Orvex::Material>::GetNative(self)->HasProperty(nameID);
}

void Material_set_renderQueue(ScriptingObjectPtr self, std::int32_t queue)
{
    // The change is noted before the queue is set; the other setters in this file leave no such
    // note themselves.
    NotePictureChange("script setter");
    ScriptingReference<Orvex::Material>::GetNative(self)->SetCustomRenderQueue(queue);
}

std::int32_t Material_get_renderQueue(ScriptingObjectPtr self)
{
    return ScriptingReference<Orvex::Material>::GetNative(self)->GetRenderQueue();
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Orvex::Material* material = ScriptingReference<Orvex::Material>::GetNative(self);
    // The converted text is a temporary that lives until the end of this statement. Keeping the
    // c_str() pointer for a later statement would leave it dangling.
    material->EnableKeyword(ManagedStringArg(keyword).ToUTF8().c_str());
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Orvex::Material* material = ScriptingReference<Orvex::Material>::GetNative(self);
    material->DisableKeyword(ManagedStringArg(keyword).ToUTF8().c_str());
}

ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    ScriptMapper* mapper = GetScriptMapperPointer();
    // A missing mapper and an unknown shader name end the same way: the script sees null, with no
    // error raised here.
    Shader* shader = mapper != nullptr ? mapper->LookupShaderByName(ManagedStringArg(name).ToUTF8().c_str()) : nullptr;
    return shader != nullptr ? GetScriptingWrapper(shader) : nullptr;
}

std::int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    const ManagedStringArg text(name);
    // Null text is answered with -1 before the conversion, so AssignID is not reached for it.
    if (text.IsNull())
        return -1;
    return FastPropertyName::AssignID(text.ToUTF8().c_str());
}

void Graphics_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                    ScriptingObjectPtr material, int pass, bool setRenderTarget)
{
    Orvex::Material* native = CastObjectTo<Orvex::Material>(ScriptingObjectGetCachedPtr(material));
    // The check stands before the blit because the material is passed on by reference. Source and
    // destination are passed as pointers and may be null.
    if (native == nullptr)
        RaiseArgumentException("material is null");
    Graphics::Blit(CastObjectTo<Texture>(ScriptingObjectGetCachedPtr(source)),
                   CastObjectTo<RenderTexture>(ScriptingObjectGetCachedPtr(destination)), *native, pass,
                   setRenderTarget);
}
} // namespace orvex_engine_material_bindings

// The strings are the contract with the script side, written as namespace, class and method:
// renaming a native function is harmless, changing its string unbinds the script method.
void RegisterOrvexEngineMaterialBindings()
{
    using namespace orvex_engine_material_bindings;
    RegisterInternalCall("OrvexEngine.Material::Internal_CreateWithShader", &Material_Internal_CreateWithShader);
    RegisterInternalCall("OrvexEngine.Material::Internal_CreateWithMaterial", &Material_Internal_CreateWithMaterial);
    RegisterInternalCall("OrvexEngine.Material::INTERNAL_CALL_SetColor", &Material_INTERNAL_CALL_SetColor);
    RegisterInternalCall("OrvexEngine.Material::INTERNAL_CALL_GetColor", &Material_INTERNAL_CALL_GetColor);
    RegisterInternalCall("OrvexEngine.Material::SetTexture", &Material_SetTexture);
    RegisterInternalCall("OrvexEngine.Material::GetTexture", &Material_GetTexture);
    RegisterInternalCall("OrvexEngine.Material::SetFloat", &Material_SetFloat);
    RegisterInternalCall("OrvexEngine.Material::HasProperty", &Material_HasProperty);
    RegisterInternalCall("OrvexEngine.Material::set_renderQueue", &Material_set_renderQueue);
    RegisterInternalCall("OrvexEngine.Material::get_renderQueue", &Material_get_renderQueue);
    RegisterInternalCall("OrvexEngine.Material::EnableKeyword", &Material_EnableKeyword);
    RegisterInternalCall("OrvexEngine.Material::DisableKeyword", &Material_DisableKeyword);
    RegisterInternalCall("OrvexEngine.Shader::Find", &Shader_Find);
    RegisterInternalCall("OrvexEngine.Shader::PropertyToID", &Shader_PropertyToID);
    RegisterInternalCall("OrvexEngine.Graphics::Internal_BlitMaterial", &Graphics_Internal_BlitMaterial);
}
// Nothing else in this file calls the registration function; this line hands it to the runtime
// start-up.
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineMaterialBindings);
