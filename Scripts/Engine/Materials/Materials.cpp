/*
 * Carries the script-facing material and shader calls over to the engine and registers both
 * classes with the script runtime. A call by property name turns the name into an ID through
 * Shader::PropertyToID and goes on to the overload taking the ID, which makes the internal call.
 * The main colour and main texture are the same path with a fixed name. Each internal call sits in
 * a function-local static, built on first use and kept, and is identified by a text signature that
 * has to match the engine's.
 */
#include "Scripts/Engine/Materials/Materials.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Core/Math/Color.h"

namespace OrvexEngine
{
namespace materials_detail
{
// The script side's names of the main colour and the main texture.
Kestro::String* MainColorName()
{
    // A new string on each call, so no static has to keep a script object alive.
    return Kestro::String::New("_Color");
}

Kestro::String* MainTextureName()
{
    return Kestro::String::New("_MainTex");
}

// Colours cross as the engine's colour, which shares Color's layout.
ColorRGBA* AsNative(Color& colour)
{
    // The assertion compares sizes only; the order of the channels has to be kept equal by hand.
    // The result points at the caller's own colour, so what the engine writes through it lands
    // there.
    static_assert(sizeof(ColorRGBA) == sizeof(Color));
    return reinterpret_cast<ColorRGBA*>(&colour);
}
} // namespace materials_detail

// --- Shader ----------------------------------------------------------------------------------------

Shader* Shader::Find(Kestro::String* name)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::String*)> s_Call("OrvexEngine.Shader::Find(System.String)");
    // The cast is unchecked and leaves null as null, which is how a name without a shader comes
    // back.
    return static_cast<Shader*>(s_Call(name));
}

// The overloads taking a name come through here on each call. Code that sets one property often
// can look the ID up once and use the overloads taking an ID.
std::int32_t Shader::PropertyToID(Kestro::String* name)
{
    static Kestro::InternalCall<std::int32_t(Kestro::String*)> s_Call(
        "OrvexEngine.Shader::PropertyToID(System.String)");
    return s_Call(name);
}

// --- Material --------------------------------------------------------------------------------------

void Material::Ctor(Shader* shader)
{
    // The wrapper already exists at this point; the internal call makes the engine object and ties
    // it to the wrapper.
    Internal_CreateWithShader(this, shader);
}

// Both constructors take one pointer, so a literal null needs a cast to say which is meant.
void Material::Ctor(Material* source)
{
    Internal_CreateWithMaterial(this, source);
}

Material* Material::New(Shader* shader)
{
    // Allocation alone gives a wrapper with no engine object behind it; the constructor has to be
    // run by hand. If it raises, the wrapper is not returned.
    Material* material = static_cast<Material*>(Kestro::Object::New(Kestro::ClassOf<Material*>()));
    material->Ctor(shader);
    return material;
}

Material* Material::NewCopy(Material* source)
{
    Material* material = static_cast<Material*>(Kestro::Object::New(Kestro::ClassOf<Material*>()));
    material->Ctor(source);
    return material;
}

void Material::Internal_CreateWithShader(Material* wrapper, Shader* shader)
{
    // A static method lists the wrapper among the parameters in its signature text, as its first
    // argument.
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.Material::Internal_CreateWithShader(OrvexEngine.Material,OrvexEngine.Shader)");
    s_Call(wrapper, shader);
}

void Material::Internal_CreateWithMaterial(Material* wrapper, Material* source)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.Material::Internal_CreateWithMaterial(OrvexEngine.Material,OrvexEngine.Material)");
    s_Call(wrapper, source);
}

void Material::INTERNAL_CALL_SetColor(Material* self, std::int32_t nameID, Color& color)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, const ColorRGBA*)> s_Call(
        "OrvexEngine.Material::INTERNAL_CALL_SetColor(OrvexEngine.Material,System.Int32,OrvexEngine.Color&)");
    // The colour crosses by address, matching the reference in the signature text; on this path
    // the engine side takes it as const.
    s_Call(self, nameID, materials_detail::AsNative(color));
}

void Material::INTERNAL_CALL_GetColor(Material* self, std::int32_t nameID, Color& color)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, ColorRGBA*)> s_Call(
        "OrvexEngine.Material::INTERNAL_CALL_GetColor(OrvexEngine.Material,System.Int32,OrvexEngine.Color&)");
    s_Call(self, nameID, materials_detail::AsNative(color));
}

Color Material::get_color()
{
    // Goes from name to ID to internal call, so one read costs a new string and two internal
    // calls.
    return GetColor(materials_detail::MainColorName());
}

void Material::set_color(Color color)
{
    SetColor(materials_detail::MainColorName(), color);
}

Texture* Material::get_mainTexture()
{
    return GetTexture(materials_detail::MainTextureName());
}

void Material::set_mainTexture(Texture* texture)
{
    // Null is a valid value and clears the texture, after which get_mainTexture gives null.
    SetTexture(materials_detail::MainTextureName(), texture);
}

void Material::SetColor(Kestro::String* name, Color color)
{
    SetColor(Shader::PropertyToID(name), color);
}

void Material::SetColor(std::int32_t nameID, Color color)
{
    INTERNAL_CALL_SetColor(this, nameID, color);
}

Color Material::GetColor(Kestro::String* name)
{
    return GetColor(Shader::PropertyToID(name));
}

Color Material::GetColor(std::int32_t nameID)
{
    // Starts as all zeros, so the colour handed back is defined even for channels the call would
    // leave alone.
    Color color{};
    INTERNAL_CALL_GetColor(this, nameID, color);
    return color;
}

void Material::SetVector(Kestro::String* name, Vector4 vector)
{
    // Shares the colour path: (1, 2, 3, 4) is stored as r 1, g 2, b 3, a 4, and GetColor reads it
    // back in that order.
    SetColor(name, Color{vector.x, vector.y, vector.z, vector.w});
}

void Material::SetTexture(Kestro::String* name, Texture* texture)
{
    SetTexture(Shader::PropertyToID(name), texture);
}

void Material::SetTexture(std::int32_t nameID, Texture* texture)
{
    // For an instance method the signature text leaves the object out, while the C++ type of the
    // call still takes it as the first argument.
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, Kestro::Object*)> s_Call(
        "OrvexEngine.Material::SetTexture(System.Int32,OrvexEngine.Texture)");
    s_Call(this, nameID, texture);
}

Texture* Material::GetTexture(Kestro::String* name)
{
    return GetTexture(Shader::PropertyToID(name));
}

Texture* Material::GetTexture(std::int32_t nameID)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Material::GetTexture(System.Int32)");
    // Typed as the base Texture, so a caller that needs a particular kind of texture has to cast.
    return static_cast<Texture*>(s_Call(this, nameID));
}

void Material::SetFloat(Kestro::String* name, float value)
{
    SetFloat(Shader::PropertyToID(name), value);
}

void Material::SetFloat(std::int32_t nameID, float value)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, float)> s_Call(
        "OrvexEngine.Material::SetFloat(System.Int32,System.Single)");
    s_Call(this, nameID, value);
}

void Material::SetInt(Kestro::String* name, std::int32_t value)
{
    // Integers are held as floats, which are exact up to 16777216 in size; 16777217 would be
    // stored as 16777216.
    SetFloat(Shader::PropertyToID(name), float(value));
}

bool Material::HasProperty(Kestro::String* name)
{
    // A null name is not stopped here: it becomes ID -1 and goes on to the engine as that.
    return HasProperty(Shader::PropertyToID(name));
}

bool Material::HasProperty(std::int32_t nameID)
{
    static Kestro::InternalCall<bool(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Material::HasProperty(System.Int32)");
    return s_Call(this, nameID);
}

std::int32_t Material::get_renderQueue()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Material::get_renderQueue()");
    return s_Call(this);
}

void Material::set_renderQueue(std::int32_t queue)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Material::set_renderQueue(System.Int32)");
    s_Call(this, queue);
}

void Material::EnableKeyword(Kestro::String* keyword)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.Material::EnableKeyword(System.String)");
    // Keywords cross as text, with no ID step, and a null one is passed on unchanged.
    s_Call(this, keyword);
}

void Material::DisableKeyword(Kestro::String* keyword)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.Material::DisableKeyword(System.String)");
    s_Call(this, keyword);
}
} // namespace OrvexEngine

// Holds the image and namespace shared by the two registrations below, and is undefined after
// them.
#define ORVEX_ENGINE_MATERIAL_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_MATERIAL_CLASS(OrvexEngine::Shader, OrvexEngine::Object, "Shader")
{
    using OrvexEngine::Shader;
    // The builder c comes from the macro. A member that is not registered here is callable from
    // C++ but is not listed in the script class.
    c.Method<&Shader::Find>("Find");
    c.Method<&Shader::PropertyToID>("PropertyToID");
}

ORVEX_ENGINE_MATERIAL_CLASS(OrvexEngine::Material, OrvexEngine::Object, "Material")
{
    using OrvexEngine::Color;
    using OrvexEngine::Material;
    using OrvexEngine::Texture;
    // For the four helpers at the end, which the script class lists as private while the public
    // methods keep the default flags.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    // The casts pick one overload each, as the address of an overloaded member is ambiguous
    // without a type.
    c.Constructor<static_cast<void (Material::*)(OrvexEngine::Shader*)>(&Material::Ctor)>();
    c.Constructor<static_cast<void (Material::*)(Material*)>(&Material::Ctor)>();
    c.Method<&Material::get_color>("get_color");
    c.Method<&Material::set_color>("set_color");
    c.Method<&Material::get_mainTexture>("get_mainTexture");
    c.Method<&Material::set_mainTexture>("set_mainTexture");
    // Two entries may share a script name; their parameter types tell them apart, so an overload
    // added to the class needs an entry of its own.
    c.Method<static_cast<void (Material::*)(Kestro::String*, Color)>(&Material::SetColor)>("SetColor");
    c.Method<static_cast<void (Material::*)(std::int32_t, Color)>(&Material::SetColor)>("SetColor");
    c.Method<static_cast<Color (Material::*)(Kestro::String*)>(&Material::GetColor)>("GetColor");
    c.Method<static_cast<Color (Material::*)(std::int32_t)>(&Material::GetColor)>("GetColor");
    c.Method<&Material::SetVector>("SetVector");
    c.Method<static_cast<void (Material::*)(Kestro::String*, Texture*)>(&Material::SetTexture)>("SetTexture");
    c.Method<static_cast<void (Material::*)(std::int32_t, Texture*)>(&Material::SetTexture)>("SetTexture");
    c.Method<static_cast<Texture* (Material::*)(Kestro::String*)>(&Material::GetTexture)>("GetTexture");
    c.Method<static_cast<Texture* (Material::*)(std::int32_t)>(&Material::GetTexture)>("GetTexture");
    c.Method<static_cast<void (Material::*)(Kestro::String*, float)>(&Material::SetFloat)>("SetFloat");
    c.Method<static_cast<void (Material::*)(std::int32_t, float)>(&Material::SetFloat)>("SetFloat");
    c.Method<&Material::SetInt>("SetInt");
    c.Method<static_cast<bool (Material::*)(Kestro::String*)>(&Material::HasProperty)>("HasProperty");
    c.Method<static_cast<bool (Material::*)(std::int32_t)>(&Material::HasProperty)>("HasProperty");
    c.Method<&Material::set_renderQueue>("set_renderQueue");
    c.Method<&Material::get_renderQueue>("get_renderQueue");
    c.Method<&Material::EnableKeyword>("EnableKeyword");
    c.Method<&Material::DisableKeyword>("DisableKeyword");
    c.Method<&Material::Internal_CreateWithShader>("Internal_CreateWithShader", kPrivate);
    c.Method<&Material::Internal_CreateWithMaterial>("Internal_CreateWithMaterial", kPrivate);
    c.Method<&Material::INTERNAL_CALL_SetColor>("INTERNAL_CALL_SetColor", kPrivate);
    c.Method<&Material::INTERNAL_CALL_GetColor>("INTERNAL_CALL_GetColor", kPrivate);
}
#undef ORVEX_ENGINE_MATERIAL_CLASS
