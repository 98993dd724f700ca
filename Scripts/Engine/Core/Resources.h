#pragma once
// The script-facing resources: OrvexEngine.Resources loads an asset built into the player's
// resources by its path (letter case ignored, backslashes taken as slashes), of a type or any;
// OrvexEngine.TextAsset gives a text asset's text; OrvexEngine.ResourceRequest the asset of a
// resource load by its path and type.
//
//   Texture2D* pin = Resources::Load<Texture2D>("Markers\\Pin");      // "markers/pin" in the build
//   Marker* marker = static_cast<Marker*>(Resources::Load(Text("Prefabs/Marker"), TypeOf<Marker>()));

#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
struct Resources : Kestro::Object
{
    // The first asset at the path whose class is the type or derives from it; for a game object,
    // its first component of the type. Null when none; a null type raises.
    static OrvexEngine::Object* Load(Kestro::String* path, Kestro::SystemType* type);
    // Any asset at the path.
    static OrvexEngine::Object* Load(Kestro::String* path);
    template<typename T>
    static T* Load(const char* path)
    {
        return static_cast<T*>(Load(Kestro::String::New(path), OrvexEngine::TypeOf<T>()));
    }
};

struct TextAsset : Object
{
    // The text up to its first zero byte.
    Kestro::String* get_text();
};

// A resource load's request: the asset is looked up when asked for, by the request's path and type.
struct ResourceRequest : AsyncOperation
{
    Kestro::String* resourcePath;
    Kestro::SystemType* resourceType;

    void Ctor() {}
    OrvexEngine::Object* get_asset() { return Resources::Load(resourcePath, resourceType); }
};

// The base of the attributes that say how a field is shown.
struct PropertyAttribute : Kestro::AttributeObject
{
    void Ctor() {}
};

// The height a field is shown with: 8 unless given. Nothing in the player reads it.
struct HeightPropertyAttribute : PropertyAttribute
{
    float height;

    void Ctor() { height = 8.0F; }
    void CtorWithHeight(float value) { height = value; }
};
} // namespace OrvexEngine
