/*
 * Carries script requests for built-in assets to the engine's resource manager and hands back
 * script objects. On the script side Load and get_text go through internal calls, tied by name to
 * the functions in orvex_engine_resource_bindings, which search with native strings and return
 * script wrappers. The manager is read from the manager table at each load, so a load sees
 * whichever one is installed then. The class blocks at the end make the types known to managed
 * code.
 */
#include "Scripts/Engine/Core/Resources.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Mono/ComponentQueries.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedStringArg.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/ResourceManager.h"

#include <algorithm>
#include <string>

namespace OrvexEngine
{
Object* Resources::Load(Kestro::String* path, Kestro::SystemType* type)
{
    // Built once, on the first load. The part before the parenthesis has to match the name
    // registered for Resources_Load below.
    static Kestro::InternalCall<Kestro::Object*(Kestro::String*, Kestro::Object*)> s_Call(
        "OrvexEngine.Resources::Load(System.String,System.Type)");
    return static_cast<OrvexEngine::Object*>(s_Call(path, type));
}

Object* Resources::Load(Kestro::String* path)
{
    // The script asset classes derive from Object, so a prefab comes back as the game object
    // itself, not as a component.
    return Load(path, TypeOf<Object>());
}

Kestro::String* TextAsset::get_text()
{
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call("OrvexEngine.TextAsset::get_text()");
    return s_Call(this);
}
} // namespace OrvexEngine

namespace orvex_engine_resource_bindings
{
ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemType)
{
    // Checked before the path and the manager, so a null type raises even when no asset could be
    // found.
    RaiseNullReferenceIfNull(systemType);
    ScriptingClassPtr wanted = ScriptingClassFromSystemType(systemType);
    std::string text = ManagedStringArg(path).ToUTF8();
    // "Markers\Pin" is looked up as "Markers/Pin"; letter case is left to FindResource.
    std::replace(text.begin(), text.end(), '\\', '/');
    // A program without a resource manager (nothing built into resources) holds no asset at any
    // path.
    auto* resources = static_cast<ResourceManager*>(GetManagerFromTable(ResourceManager::kManagerTableSlot));
    if (resources == nullptr)
        return nullptr;
    ResourceManager& manager = *resources;
    const ResourceManager::range found = manager.FindResource(text.c_str());
    for (ResourceManager::iterator it = found.first; it != found.second; ++it)
    {
        // An entry that resolves to no object is passed over, so a later asset at the same path
        // can still answer.
        if (it->second.Dereference() == nullptr)
            continue;
        manager.PreloadDependencies(it->second.GetInstanceID());
        // Resolved anew after the preload, so nothing below rests on a pointer taken before it.
        Object* object = it->second.Dereference();
        if (object == nullptr)
            continue;
        // The asset comes before its components: asked for GameObject, a prefab returns itself;
        // asked for Camera, it fails this test and its components are searched.
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), wanted))
            return wrapper;
        if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(object))
        {
            if (ScriptingObjectPtr component = GetComponentByScriptType(*gameObject, systemType))
                return component;
        }
    }
    return nullptr;
}

ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    ::TextAsset* asset = ScriptingReference<::TextAsset>::GetNative(self);
    // Up to the first zero byte.
    return ScriptingStringNew(asset->GetScriptText().c_str());
}
} // namespace orvex_engine_resource_bindings

void RegisterOrvexEngineResourceBindings()
{
    using namespace orvex_engine_resource_bindings;
    RegisterInternalCall("OrvexEngine.Resources::Load", &Resources_Load);
    RegisterInternalCall("OrvexEngine.TextAsset::get_text", &TextAsset_get_text);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineResourceBindings);

#define ORVEX_ENGINE_RESOURCE_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_RESOURCE_CLASS(OrvexEngine::Resources, Kestro::Object, "Resources")
{
    using OrvexEngine::Resources;
    // Load is overloaded, so the casts pick the function meant; both share one script name and
    // differ by their parameters.
    c.Method<static_cast<OrvexEngine::Object* (*)(Kestro::String*, Kestro::SystemType*)>(&Resources::Load)>("Load");
    c.Method<static_cast<OrvexEngine::Object* (*)(Kestro::String*)>(&Resources::Load)>("Load");
}

ORVEX_ENGINE_RESOURCE_CLASS(OrvexEngine::TextAsset, OrvexEngine::Object, "TextAsset")
{
    c.Method<&OrvexEngine::TextAsset::get_text>("get_text");
}
ORVEX_ENGINE_RESOURCE_CLASS(OrvexEngine::ResourceRequest, OrvexEngine::AsyncOperation, "ResourceRequest")
{
    using OrvexEngine::ResourceRequest;
    c.Field("resourcePath", &ResourceRequest::resourcePath, Kestro::kFieldAssembly);
    c.Field("resourceType", &ResourceRequest::resourceType, Kestro::kFieldAssembly);
    c.Constructor<&ResourceRequest::Ctor>();
    c.Method<&ResourceRequest::get_asset>("get_asset");
}

ORVEX_ENGINE_RESOURCE_CLASS(OrvexEngine::PropertyAttribute, Kestro::AttributeObject, "PropertyAttribute")
{
    // Abstract with a protected constructor: scripts can derive from it but not create it
    // directly.
    c.Flags(Kestro::kClassPublic | Kestro::kClassAbstract);
    c.Constructor<&OrvexEngine::PropertyAttribute::Ctor>(Kestro::kMethodFamily);
}

ORVEX_ENGINE_RESOURCE_CLASS(OrvexEngine::HeightPropertyAttribute, OrvexEngine::PropertyAttribute,
                            "HeightPropertyAttribute")
{
    using OrvexEngine::HeightPropertyAttribute;
    c.Field("height", &HeightPropertyAttribute::height);
    // Two C++ functions become constructors told apart by their parameters.
    c.Constructor<&HeightPropertyAttribute::Ctor>();
    c.Constructor<&HeightPropertyAttribute::CtorWithHeight>();
}
#undef ORVEX_ENGINE_RESOURCE_CLASS
