#include "Scripts/Engine/Web/OrvexEngineAssetBundleBindings.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Objects/AssetBundles/AssetBundleRequestOperation.h"
#include "Scripts/Engine/Core/Behaviours.h"

namespace orvex_engine_asset_bundle_bindings
{
::AsyncOperation& Operation(ScriptingObjectPtr self)
{
    void* record = self != nullptr ? static_cast<OrvexEngine::AsyncOperation*>(self)->m_NativeRecord.m_Value : nullptr;
    if (record == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<::AsyncOperation*>(record);
}

// The objects of an asset request that count: of the requested type or derived from it (the main
// asset alone for a main-asset request, null included), at most one for the first-only form.
void CountedAssets(const AssetBundleRequestOperation& request, bool firstOnly, dynamic_array<ScriptingObjectPtr>& out)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    request.GetLoadedAssets(objects);
    if (request.IsMainAssetRequest())
    {
        if (!objects.empty())
            out.push_back(objects[0] != nullptr ? GetScriptingWrapper(objects[0]) : nullptr);
        return;
    }
    ScriptingClassPtr wanted = static_cast<ScriptingClassPtr>(request.GetRequestedType());
    for (Object* object : objects)
    {
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        if (wrapper == nullptr)
            continue;
        ScriptingClassPtr klass = ScriptingObjectGetClass(wrapper);
        if (wanted != nullptr && klass != wanted && !ScriptingClassIsSubclassOf(klass, wanted))
            continue;
        out.push_back(wrapper);
        if (firstOnly)
            return;
    }
}

const AssetBundleRequestOperation* AssetRequest(ScriptingObjectPtr self)
{
    return dynamic_cast<const AssetBundleRequestOperation*>(&Operation(self));
}

ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self)
{
    const auto* load = dynamic_cast<const AssetBundleLoadFromAsyncOperation*>(&Operation(self));
    if (load == nullptr)
        return nullptr;
    PPtr<Object> bundle;
    bundle.SetInstanceID(load->GetResultBundle());
    Object* object = bundle.Dereference();
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(ScriptingObjectPtr self)
{
    // Downloaded bundles are untrusted: the checks that a bundle was built for this runtime and its
    // scripts stay on whatever a script asks.
    Operation(self);
    WarningString("AssetBundleCreateRequest.DisableCompatibilityChecks is ignored: the compatibility checks of "
                  "asset bundles stay on.");
}

ScriptingObjectPtr AssetBundleRequest_get_asset(ScriptingObjectPtr self)
{
    const AssetBundleRequestOperation* request = AssetRequest(self);
    if (request == nullptr)
        return nullptr;
    dynamic_array<ScriptingObjectPtr> counted(kMemTempAlloc);
    CountedAssets(*request, true, counted);
    return counted.empty() ? nullptr : counted[0];
}

ScriptingArrayPtr AssetBundleRequest_get_allAssets(ScriptingObjectPtr self)
{
    const AssetBundleRequestOperation* request = AssetRequest(self);
    dynamic_array<ScriptingObjectPtr> counted(kMemTempAlloc);
    if (request != nullptr)
        CountedAssets(*request, false, counted);
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetScriptingManager().GetClassForClassID(ClassID(Object)), SInt32(counted.size()));
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < counted.size(); ++i)
        ScriptingArraySetElement(array, SInt32(i), counted[i]);
    return array;
}
} // namespace orvex_engine_asset_bundle_bindings

void RegisterOrvexEngineAssetBundleBindings()
{
    using namespace orvex_engine_asset_bundle_bindings;
    RegisterInternalCall("OrvexEngine.AssetBundleCreateRequest::get_assetBundle",
                         &AssetBundleCreateRequest_get_assetBundle);
    RegisterInternalCall("OrvexEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
                         &AssetBundleCreateRequest_DisableCompatibilityChecks);
    RegisterInternalCall("OrvexEngine.AssetBundleRequest::get_asset", &AssetBundleRequest_get_asset);
    RegisterInternalCall("OrvexEngine.AssetBundleRequest::get_allAssets", &AssetBundleRequest_get_allAssets);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineAssetBundleBindings);
