#pragma once
// The script-facing materials and shaders: OrvexEngine.Material (made from a shader or as a copy
// of another material; colours, floats and textures set and read by property name or ID; render
// queue; shader keywords) and OrvexEngine.Shader (finding a shader by name, a property name's ID).
// Each is a wrapper of the engine object behind it; every call goes through an internal call, and
// a null or dead wrapper raises System.NullReferenceException.
//
//   Material* tile = Material::New(Shader::Find(Kestro::String::New("Map/Tile")));
//   tile->set_mainTexture(texture);
//   tile->set_color(Color{1, 1, 1, 0.5F});        // the fade-in of a tile

#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Colors.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/VectorMath.h"
#include "Scripts/Engine/Textures/Textures.h"

namespace OrvexEngine
{
struct Shader : Object
{
    // The shader of that name (a former name of a built-in shader finds the one that replaced it);
    // null when none has it.
    static Shader* Find(Kestro::String* name);
    // The property name's ID: -1 for null, any other text (the empty one too) its ID.
    static std::int32_t PropertyToID(Kestro::String* name);
};

struct Material : Object
{
    // A material of the shader with its defaults; a null or destroyed shader raises and binds none.
    void Ctor(Shader* shader);
    // A copy of the source: its shader, values, keywords and render queue.
    void Ctor(Material* source);
    static Material* New(Shader* shader);
    static Material* NewCopy(Material* source);

    // The main colour ("_Color") and the main texture ("_MainTex").
    Color get_color();
    void set_color(Color color);
    Texture* get_mainTexture();
    void set_mainTexture(Texture* texture);

    void SetColor(Kestro::String* name, Color color);
    void SetColor(std::int32_t nameID, Color color);
    // Transparent black for a property the material does not have.
    Color GetColor(Kestro::String* name);
    Color GetColor(std::int32_t nameID);
    // The vector as a colour (x, y, z, w as r, g, b, a), unclamped.
    void SetVector(Kestro::String* name, Vector4 vector);
    void SetTexture(Kestro::String* name, Texture* texture);
    void SetTexture(std::int32_t nameID, Texture* texture);
    // Null for a property without a texture.
    Texture* GetTexture(Kestro::String* name);
    Texture* GetTexture(std::int32_t nameID);
    void SetFloat(Kestro::String* name, float value);
    void SetFloat(std::int32_t nameID, float value);
    void SetInt(Kestro::String* name, std::int32_t value);
    bool HasProperty(Kestro::String* name);
    bool HasProperty(std::int32_t nameID);
    // Negative: the shader's queue. The getter answers the queue the material draws in (its own,
    // else the shader's).
    void set_renderQueue(std::int32_t queue);
    std::int32_t get_renderQueue();
    void EnableKeyword(Kestro::String* keyword);
    void DisableKeyword(Kestro::String* keyword);

    static void Internal_CreateWithShader(Material* wrapper, Shader* shader);
    static void Internal_CreateWithMaterial(Material* wrapper, Material* source);
    static void INTERNAL_CALL_SetColor(Material* self, std::int32_t nameID, Color& color);
    static void INTERNAL_CALL_GetColor(Material* self, std::int32_t nameID, Color& color);
};
} // namespace OrvexEngine
