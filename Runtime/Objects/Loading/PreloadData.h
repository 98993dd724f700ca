#pragma once
// PreloadData: the asset at local identifier 1 of a scene's shared-assets file (and of
// "globalgamemanagers.assets") that lists the assets to load before the rest of the file, and the
// names of the asset bundles those assets depend on. It keeps nothing alive: the collection of
// unused assets never follows its list.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

class PreloadData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    ORVEX_DECLARE_SERIALIZE

    typedef dynamic_array<PPtr<Object>> Assets;
    typedef dynamic_array<ConstantString> Dependencies;

    explicit PreloadData(MemoryLabel label);

    bool IsLeafForUnusedAssetScan() const override { return true; }

    // Replaces the array's contents by the instance IDs of the listed assets.
    void CollectAssets(dynamic_array<SInt32>& instanceIDs) const;

    Assets& GetAssets() { return m_Assets; }
    const Assets& GetAssets() const { return m_Assets; }
    const Dependencies& GetDependencies() const { return m_Dependencies; }
    // Names of asset bundles; stored under the label String.
    void AddDependency(const char* bundleName);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Assets m_Assets;
    Dependencies m_Dependencies;
};
