#pragma once
// Orvex::Material (class 21): how a surface is drawn: a shader, its enabled keywords, a render
// queue and the values of the shader's properties. The values live twice: in the saved maps
// (written to and read from files, keyed by property name) and in a reference-counted
// SharedMaterialData whose property sheet the shader programs read. Render code takes references to
// the shared data (AcquireSharedDataForRender), so every change copies it first while it is shared.
//
//   Orvex::Material* material = Orvex::Material::NewForShader(shader, 0);
//   material->SetTexture(FastPropertyName("_MainTex").GetID(), tileTexture);
//   material->SetColor(FastPropertyName("_Color").GetID(), ColorRGBA(1, 1, 1, 0.5F));
//   const VertexInputBindings* channels = material->ActivatePass(0, GetShaderPassContext(), subShader);
//
// Main thread only; the shared data is read by render code through its own references.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/TextureAssets/Texture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

class Shader;
struct VertexInputBindings;
struct ShaderPassContext;

namespace Fragmatic
{
class Pass;
}

// The runtime data of a material: the sheet built from the shader's defaults and the saved
// values, the keyword set, and the hashes derived from them. Allocated under kMemMaterial.
class SharedMaterialData : public ThreadSharedObject
{
public:
    enum Flags : UInt8
    {
        kValuesChanged = 1 << 0,   // values changed since the per-pass caches were last dropped
        kPropertiesBuilt = 1 << 1, // the sheet was built from the shader
        kStateStale = 1 << 2,      // the hashes must be computed again
    };

    SharedMaterialData();
    // A copy of the shader, the sheet (new storage), the keywords, both hashes and the flags, with a
    // reference count of 1.
    explicit SharedMaterialData(const SharedMaterialData& other);

    Shader* shader;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    UInt32 shadowCasterHash;
    UInt32 stateHash;
    UInt8 flags;
};

namespace Orvex
{
// One texture of the saved properties.
struct OrvexTexEnv
{
    PPtr<Texture> texture;
    Vector2f scale = Vector2f(1.0F, 1.0F);
    Vector2f offset = Vector2f(0.0F, 0.0F);

    static const char* GetTypeString() { return "OrvexTexEnv"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "m_Texture");
        transfer.Transfer(scale, "m_Scale");
        transfer.Transfer(offset, "m_Offset");
    }
};

// The saved property values: three maps keyed by property id, in id order in memory. Stored
// sorted by the names' bytes, so that files do not depend on the order names were registered in.
struct OrvexPropertySheet
{
    typedef std::map<int, OrvexTexEnv> TexEnvMap;
    typedef std::map<int, float> FloatMap;
    typedef std::map<int, ColorRGBA> ColorMap;

    TexEnvMap texEnvs;
    FloatMap floats;
    ColorMap colors;

    static const char* GetTypeString() { return "OrvexPropertySheet"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Clear()
    {
        texEnvs.clear();
        floats.clear();
        colors.clear();
    }
};

class Material : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Material, NamedObject)
    ORVEX_DECLARE_SERIALIZE

public:
    enum
    {
        kDefaultLightmapFlags = 5,
    };

    explicit Material(MemoryLabel label);
    ~Material() override;

    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    void InitializeDefaults() override;
    size_t GetMemoryFootprint() const override;

    // --- Creation --------------------------------------------------------------------------------
    // Constructed, given a runtime instance ID, its defaults, and post-loaded with the mode.
    static Material* CreateMaterialObject(int postLoadMode, MemoryLabel label);
    // Named after the shader, with the shader's defaults.
    static Material* NewForShader(Shader* shader, UInt32 hideFlags);
    // The source's name, shader, saved properties, keywords, queue and tags.
    static Material* CreateCopy(const Material& source, UInt32 hideFlags);
    // The material the renderer owns: the material itself when it already belongs to the renderer,
    // else a copy named "<name> (Instance)". A missing material stands for GetDefaultStandard.
    static Material* InstantiateForRenderer(Material* material, const Object& renderer, bool quiet);
    // A subclass that copies itself when instanced (procedural materials) installs its copy here;
    // instancing then names the copy and gives it to the renderer. Null forgets the class's.
    typedef Material* (*InstanceCopyFunction)(Material& source);
    static void SetInstanceCopyFunction(int classID, InstanceCopyFunction function);
    // The shader-less material drawn for empty material slots (error shader), made once.
    static Material* GetDefault();
    // A material of the "Standard" shader (the error shader when there is none), made once.
    static Material* GetDefaultStandard();
    void CopySettingsFrom(const Material& source);

    // --- Shader, queue, tags, passes -------------------------------------------------------------
    // The shader, or the error shader when it has none.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    void SetShader(Shader* shader);
    int GetRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue)
    {
        NotePictureChange("material");
        m_CustomRenderQueue = queue;
    }
    // The tag-value id of the tag-name id, -1 without one.
    int FindTagValue(int tagNameID) const;
    void SetTag(const char* key, const char* value);
    int CountPasses() const;
    const VertexInputBindings* ActivatePass(int passIndex, ShaderPassContext& context, int subShaderIndex);
    const VertexInputBindings* PreparePass(Fragmatic::Pass& pass, ShaderPassContext& context, Shader* shader);
    UInt32 GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(UInt32 flags)
    {
        NotePictureChange("material");
        m_LightmapFlags = flags;
    }
    SInt32 GetOwnerRendererID() const { return m_OwnerRendererID; }

    // --- Property values (FastPropertyName ids) --------------------------------------------------
    void SetFloat(int nameID, float value);
    // In gamma space, as scripts give colours.
    void SetColor(int nameID, const ColorRGBA& color);
    void SetColorComponent(int nameID, int component, float value);
    void SetTexture(int nameID, Texture* texture);
    void SetTextureScaleOffset(int nameID, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(int nameID, int component, float value);
    // 0 when the sheet has no float of the id.
    float GetFloat(int nameID) const;
    // In gamma space; (0, 0, 0, 0) when the sheet has no vector of the id.
    ColorRGBA GetColor(int nameID) const;
    // From the saved texture entry; null when none.
    Texture* GetTexture(int nameID) const;
    bool HasProperty(int nameID) const;

    // --- Keywords --------------------------------------------------------------------------------
    void EnableKeyword(const char* name);
    void DisableKeyword(const char* name);
    const CoreString& GetShaderKeywords() const { return m_ShaderKeywords; }
    // Replaces the keyword string and the set parsed from it.
    void SetShaderKeywords(const char* keywords);
    ShaderKeywordSet GetKeywordSet() const;

    // --- Runtime data ----------------------------------------------------------------------------
    // The shared data (made empty on first use); no reference is added.
    SharedMaterialData& GetSharedData();
    const SharedMaterialData* GetSharedDataIfAny() const { return m_SharedData; }
    // The sheet, built when it is not.
    const ShaderPropertySheet& GetProperties();
    // The shared data brought up to date, with one reference for the caller (ReleaseSharedData).
    SharedMaterialData* AcquireSharedDataForRender();
    static void ReleaseSharedData(SharedMaterialData* data) { ThreadSharedObject::Release(data, kMemMaterial); }
    void MakeSharedDataUnique();
    void RebuildPropertySheet();
    void ClearPropertySheet();
    void UpdateShaderState();
    void PropertyChanged(int nameID);
    void MarkKeywordStateStale();
    void InvalidatePassCaches();
    static void InvalidateAllMaterials();
    bool IsPropertySheetBuilt() const
    {
        return m_SharedData != nullptr && (m_SharedData->flags & SharedMaterialData::kPropertiesBuilt) != 0;
    }

    // --- Saved properties ------------------------------------------------------------------------
    OrvexPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const OrvexPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    // Adds the shader's declared properties that the saved maps lack (before a binary write).
    void PrepareForWrite();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The class's start-up and clean-up: the default materials are forgotten at clean-up.
    static void InitializeClass();
    static void CleanupClass();

private:
    void ResetToShaderDefaults(Shader* shader);
    void AddMissingDefaultsToSavedProperties(const ShaderPropertySheet& defaults);
    // The shader of m_Shader alone (no error-shader fallback).
    Shader* ResolveShader() const;

    PPtr<Shader> m_Shader;
    SInt32 m_CustomRenderQueue;
    SInt32 m_OwnerRendererID;
    OrvexPropertySheet m_SavedProperties;
    CoreString m_ShaderKeywords;
    UInt32 m_LightmapFlags;
    SharedMaterialData* m_SharedData;
    ShaderTagMap m_TagMap;
};
} // namespace Orvex

// --- Stored form -------------------------------------------------------------------------------------

namespace MaterialTransferDetail
{
// A saved map's key as stored: a "FastPropertyName" holding its "name".
struct StoredPropertyName
{
    CoreString name;
    bool present = true;

    static const char* GetTypeString() { return "FastPropertyName"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            present = transfer.DidReadLastField();
    }
};

// The entries of one saved map as the stream holds them: a "map" of pairs.
template<typename Value>
struct StoredPropertyMap
{
    dynamic_array<std::pair<StoredPropertyName, Value>> entries{kMemTempAlloc};
};

template<typename Value, typename TransferFunction>
void TransferSavedMap(std::map<int, Value>& map, TransferFunction& transfer, const char* name)
{
    StoredPropertyMap<Value> stored;
    if constexpr (!TransferFunction::IsReading())
    {
        stored.entries.reserve(map.size());
        for (const auto& entry : map)
        {
            StoredPropertyName key;
            key.name = FastPropertyName::NameOf(entry.first);
            stored.entries.push_back(std::make_pair(key, entry.second));
        }
        // Byte order of the names; equal names keep their id order.
        std::stable_sort(stored.entries.begin(), stored.entries.end(), [](const auto& a, const auto& b) {
            return std::strcmp(a.first.name.c_str(), b.first.name.c_str()) < 0;
        });
    }
    transfer.Transfer(stored, name);
    bool storeBack = TransferFunction::IsReading();
    if constexpr (TransferFunction::IsRemapping())
        storeBack = transfer.IsWritingBack();
    // Data without the map leaves it as it is.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        storeBack = transfer.DidReadLastField();
    if (!storeBack)
        return;
    if constexpr (TransferFunction::IsReading())
    {
        map.clear();
        // In file order; of two entries with one name the first stays.
        for (const auto& entry : stored.entries)
        {
            const int id = entry.first.present ? FastPropertyName::AssignID(entry.first.name.c_str()) : -1;
            map.insert(std::make_pair(id, entry.second));
        }
    }
    else
    {
        // A remap writes the values back in the order they went out.
        for (const auto& entry : stored.entries)
            map[FastPropertyName::AssignID(entry.first.name.c_str())] = entry.second;
    }
}
} // namespace MaterialTransferDetail

template<typename Value>
struct SerializeTraits<MaterialTransferDetail::StoredPropertyMap<Value>> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return SerializeTraits<Value>::MightContainPPtr(); }
    static constexpr size_t GetMinimumStoredSize() { return 4; }
    static const char* GetTypeString() { return "map"; }
    template<typename TransferFunction>
    static void Transfer(MaterialTransferDetail::StoredPropertyMap<Value>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.entries);
    }
};

template<typename TransferFunction>
void Orvex::OrvexPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    MaterialTransferDetail::TransferSavedMap(texEnvs, transfer, "m_TexEnvs");
    MaterialTransferDetail::TransferSavedMap(floats, transfer, "m_Floats");
    MaterialTransferDetail::TransferSavedMap(colors, transfer, "m_Colors");
}

template<typename TransferFunction>
void Orvex::Material::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsWriting())
        PrepareForWrite();
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    if constexpr (!TransferFunction::IsRemapping())
    {
        // Stored as strings in the keys' byte order; held as interned tag ids.
        std::map<CoreString, CoreString> tags;
        if constexpr (!TransferFunction::IsReading())
        {
            for (const auto& tag : m_TagMap)
                tags[ShaderTagIDToString(tag.first)] = ShaderTagIDToString(tag.second);
        }
        transfer.Transfer(tags, "stringTagMap");
        bool readTags = TransferFunction::IsReading();
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            readTags = transfer.DidReadLastField();
        if (readTags)
        {
            m_TagMap.clear();
            for (const auto& tag : tags)
                m_TagMap[LookupShaderTagID(tag.first.c_str())] = LookupShaderTagID(tag.second.c_str());
        }
    }
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
