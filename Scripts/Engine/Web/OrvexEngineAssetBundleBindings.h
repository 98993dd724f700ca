#pragma once
// The native side of the internal calls of OrvexEngine.AssetBundleCreateRequest and
// AssetBundleRequest: the bundle a bundle load produced, and the assets an asset request of a bundle
// loaded. Every call raises System.NullReferenceException "GetRef" for a handle without its
// operation. The compatibility checks of downloaded bundles cannot be turned off from scripts:
// DisableCompatibilityChecks warns and leaves them on.

#include "Runtime/Mono/ScriptingAPI.h"

namespace orvex_engine_asset_bundle_bindings
{
ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self);
void AssetBundleCreateRequest_DisableCompatibilityChecks(ScriptingObjectPtr self);
ScriptingObjectPtr AssetBundleRequest_get_asset(ScriptingObjectPtr self);
ScriptingArrayPtr AssetBundleRequest_get_allAssets(ScriptingObjectPtr self);
} // namespace orvex_engine_asset_bundle_bindings

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineAssetBundleBindings();
