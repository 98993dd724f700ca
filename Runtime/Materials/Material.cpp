/*
 * Keeps a material's values in two forms: m_SavedProperties, the map that outlives a change of
 * shader, and a SharedMaterialData block whose property sheet starts from the shader's defaults
 * and feeds pass setup. Setters update both forms and raise flags; PreparePass and
 * AcquireSharedDataForRender read the flags and bring sheet, hashes and caches up to date before
 * use. The shared block is reference counted and copied on write, so code that changes it calls
 * MakeSharedDataUnique first and fetches GetSharedData again afterwards. A material with no shader
 * of its own falls back to the error shader for its sheet and passes, while its hashes stay zero.
 */
#include "Runtime/Materials/Material.h"

#include "Runtime/Core/Hashing/Hash32.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/PassApplication.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>
#include <vector>

ORVEX_IMPLEMENT_CLASS(Material, Orvex::Material, &Orvex::Material::InitializeClass, nullptr,
                      &Orvex::Material::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(Orvex::Material)

namespace MaterialDetail
{
// Defaults are remembered by instance ID rather than by pointer, so a default that has been
// destroyed is noticed when the ID is looked up and a new one is made.
SInt32 s_DefaultMaterialID = 0;
SInt32 s_DefaultStandardMaterialID = 0;

// The list is a function-local static, so it is constructed on first use and can be registered
// into during static initialisation of another translation unit.
std::vector<std::pair<int, Orvex::Material::InstanceCopyFunction>>& InstanceCopyFunctions()
{
    static std::vector<std::pair<int, Orvex::Material::InstanceCopyFunction>> s_Functions;
    return s_Functions;
}

// What a sheet binds of a texture; false for none.
bool DescribeTexture(const Texture* texture, ShaderTextureDescription& description)
{
    if (texture == nullptr)
        return false;
    // Reset first, so that a description reused by the caller carries no field over from an
    // earlier texture.
    description = ShaderTextureDescription();
    description.textureID = texture->GetTextureID();
    description.gpuTextureID = texture->GPUTextureID();
    description.dimension = texture->SerializedDimension();
    description.glWidth = texture->GetGLWidth();
    description.glHeight = texture->GetGLHeight();
    description.dataWidth = texture->GetDataWidth();
    description.dataHeight = texture->GetDataHeight();
    description.texelSizeX = texture->GetTexelSizeX();
    description.texelSizeY = texture->GetTexelSizeY();
    description.lightmapFormat = texture->GetLightmapFormat();
    description.colorSpace = texture->GetStoredColorSpace();
    return true;
}

// Null when no pass context exists; the shadow key then draws on the material's values alone.
const ShaderPropertySheet* GlobalProperties()
{
    return HasShaderPassContext() ? &GetShaderPassContext().properties : nullptr;
}

void AppendBytes(std::vector<UInt8>& buffer, const void* bytes, size_t size)
{
    const UInt8* first = static_cast<const UInt8*>(bytes);
    buffer.insert(buffer.end(), first, first + size);
}

// The key of what a shadow-caster pass takes from a material: the pass's identity, the keywords
// and the values of the properties its programs read (the material's, else the global ones).
UInt32 ComputeShadowCasterKey(const Fragmatic::Pass& pass, const ShaderKeywordSet& keywords,
                              const ShaderPropertySheet& sheet, const ShaderPropertySheet* globals)
{
    std::vector<UInt8> buffer;
    // The address stands for the pass, so keys can be compared only within one run of the process.
    const UInt32 identity = UInt32(reinterpret_cast<uintptr_t>(&pass));
    AppendBytes(buffer, &identity, sizeof(identity));
    for (int w = 0; w < ShaderKeywordSet::kWordCount; ++w)
    {
        const UInt32 word = keywords.GetWord(w);
        AppendBytes(buffer, &word, sizeof(word));
    }
    for (int nameID : pass.GetReadProperties())
    {
        // The material's sheet comes first and the break below ends the search at the first sheet
        // that has the property, so a global value counts only when the material lacks it. A
        // property found in neither adds no bytes to the key.
        for (const ShaderPropertySheet* source : {&sheet, globals})
        {
            if (source == nullptr || !source->HasProperty(nameID))
                continue;
            static const size_t kValueSizes[ShaderPropertySheet::kGroupCount] = {
                sizeof(float), sizeof(Vector4f), 16 * sizeof(float), sizeof(TexturePropertyRecord), 0};
            // Each group is tried because the name alone does not tell which kind of value the
            // sheet holds. The last group has size 0 and so adds nothing to the buffer.
            for (int group = 0; group < ShaderPropertySheet::kGroupCount; ++group)
            {
                const int offset = source->FindProperty(nameID, ShaderPropertyGroup(group));
                if (offset >= 0 && offset + kValueSizes[group] <= source->GetValueBytes())
                    AppendBytes(buffer, source->GetValueData(offset), kValueSizes[group]);
            }
            break;
        }
    }
    return MurmurHash2A(buffer.data(), buffer.size(), 0x9747b28cU);
}

bool Contains(const dynamic_array<int>& ids, int nameID)
{
    return std::find(ids.begin(), ids.end(), nameID) != ids.end();
}

// Setters call this after updating m_SavedProperties, so a rebuild triggered here already picks up
// the new value. Making the data unique before raising the flag keeps render nodes that hold the
// old block from seeing either the flag or the write that follows.
void EnsureBuiltForWrite(Orvex::Material& material)
{
    if (!material.IsPropertySheetBuilt())
        material.RebuildPropertySheet();
    material.MakeSharedDataUnique();
    material.GetSharedData().flags |= SharedMaterialData::kValuesChanged;
}

// Restores the pass context's keywords when a pass has been prepared.
class PassKeywordScope
{
public:
    PassKeywordScope(ShaderPassContext& context, const ShaderKeywordSet& material)
        : m_Context(context), m_Saved(context.keywords)
    {
        // The material's keywords are added to those already enabled in the context and replace
        // none of them. The argument is read only here, so a temporary may be passed.
        context.keywords |= material;
    }
    ~PassKeywordScope() { m_Context.keywords = m_Saved; }
    PassKeywordScope(const PassKeywordScope&) = delete;
    PassKeywordScope& operator=(const PassKeywordScope&) = delete;

private:
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Saved;
};
} // namespace MaterialDetail

// --- Shared data ----------------------------------------------------------------------------------

SharedMaterialData::SharedMaterialData()
    : shader(nullptr), properties(kMemMaterial), shadowCasterHash(0), stateHash(0), flags(0)
{
}

// The base is default-constructed instead of copied, so the new block starts with its own
// reference count and not with the number of holders of the source.
SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(), shader(other.shader), properties(kMemMaterial, other.properties), keywords(other.keywords),
      shadowCasterHash(other.shadowCasterHash), stateHash(other.stateHash), flags(other.flags)
{
}

namespace Orvex
{
Material::Material(MemoryLabel label)
    : NamedObject(label), m_CustomRenderQueue(-1), m_OwnerRendererID(0), m_LightmapFlags(kDefaultLightmapFlags),
      m_SharedData(nullptr)
{
}

Material::~Material()
{
    ReleaseSharedData(m_SharedData);
    m_SharedData = nullptr;
}

void Material::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    // Render nodes that still hold the data keep it alive.
    ReleaseSharedData(m_SharedData);
    // Cleared so that the destructor does not give up the same reference a second time.
    m_SharedData = nullptr;
}

void Material::InitializeDefaults()
{
    Super::InitializeDefaults();
    ResetToShaderDefaults(ResolveShader());
}

// Keywords are parsed before the rebuild because RebuildPropertySheet ends in UpdateShaderState,
// which hashes them into the shadow-caster key. The sheet is cleared first so that it is built
// anew from the loaded saved values.
void Material::PostLoad(int mode)
{
    Super::PostLoad(mode);
    MakeSharedDataUnique();
    GetSharedData().keywords.SetFromString(m_ShaderKeywords.c_str());
    ClearPropertySheet();
    RebuildPropertySheet();
}

// The sheet is counted in full even while render nodes share it. The dereference relies on a built
// sheet implying that shared data exists.
size_t Material::GetMemoryFootprint() const
{
    size_t size = sizeof(Material);
    if (IsPropertySheetBuilt())
        size += m_SharedData->properties.GetFlatSize() + sizeof(ShaderPropertySheet);
    return size;
}

void Material::InitializeClass()
{
    MaterialDetail::s_DefaultMaterialID = 0;
    MaterialDetail::s_DefaultStandardMaterialID = 0;
}

void Material::CleanupClass()
{
    MaterialDetail::s_DefaultMaterialID = 0;
    MaterialDetail::s_DefaultStandardMaterialID = 0;
}

// --- Creation --------------------------------------------------------------------------------------

Material* Material::CreateMaterialObject(int postLoadMode, MemoryLabel label)
{
    Material* material = static_cast<Material*>(Object::Produce(ClassID(Material), 0, label, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // m_Shader is not assigned yet, so both calls work with the error shader, if there is one.
    // Callers that set a shader afterwards have to bring the sheet in line with it themselves.
    material->InitializeDefaults();
    material->PostLoad(postLoadMode);
    return material;
}

Material* Material::NewForShader(Shader* shader, UInt32 hideFlags)
{
    Material* material = CreateMaterialObject(kPostLoadCreatedFromCode, kMemBaseObject);
    material->SetHideFlags(hideFlags);
    material->SetName(shader != nullptr ? shader->GetName() : "");
    // Assigned directly and not through SetShader, which would store the shader's queue in
    // m_CustomRenderQueue. Here it stays -1, and GetRenderQueue keeps asking the shader.
    material->m_Shader = shader;
    material->MakeSharedDataUnique();
    material->RebuildPropertySheet();
    return material;
}

Material* Material::CreateCopy(const Material& source, UInt32 hideFlags)
{
    Material* material = CreateMaterialObject(kPostLoadCreatedFromCode, kMemBaseObject);
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    OrvexPropertySheet& saved = material->m_SavedProperties;
    saved.texEnvs.insert(source.m_SavedProperties.texEnvs.begin(), source.m_SavedProperties.texEnvs.end());
    saved.floats.insert(source.m_SavedProperties.floats.begin(), source.m_SavedProperties.floats.end());
    saved.colors.insert(source.m_SavedProperties.colors.begin(), source.m_SavedProperties.colors.end());
    material->MakeSharedDataUnique();
    material->RebuildPropertySheet();
    // Comes after the rebuild, which hashed the material's previous keywords; the stale flag set
    // inside makes the next render use compute the hashes again with the copied ones.
    material->CopySettingsFrom(source);
    return material;
}

// Copies keywords, queue, tags and lightmap flags, but neither the shader nor any property value;
// callers transfer those on their own. Keywords are copied both as text and as a set, because
// either one can be the source of the other later.
void Material::CopySettingsFrom(const Material& source)
{
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_TagMap = source.m_TagMap;
    m_LightmapFlags = source.m_LightmapFlags;
    MakeSharedDataUnique();
    SharedMaterialData& data = GetSharedData();
    data.keywords = source.GetKeywordSet();
    data.flags |= SharedMaterialData::kStateStale;
}

// Gives a renderer its own material. A null material is replaced by the default standard one, and
// null is returned only if that is missing or a registered copy function yields null. A material
// named Rock comes back as a copy named "Rock (Instance)" that records the renderer's ID.
Material* Material::InstantiateForRenderer(Material* material, const Object& renderer, bool quiet)
{
    if (material == nullptr)
        material = GetDefaultStandard();
    if (material == nullptr)
        return nullptr;
    // A material this renderer already owns is returned as it is, so repeated calls make no
    // further copies and do not pile up name suffixes.
    if (material->m_OwnerRendererID == renderer.GetInstanceID())
        return material;
    if (!quiet && !IsPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          &renderer);
    // Building the source first means that the copied block holds finished values and that the
    // saved properties copied below include the shader's defaults.
    if (!material->IsPropertySheetBuilt())
        material->RebuildPropertySheet();
    // A class with a registered function makes its own copy; only the name and the owner are set
    // here, so the function is responsible for shader, values and settings.
    for (const auto& [classID, function] : MaterialDetail::InstanceCopyFunctions())
    {
        if (classID != material->GetClassID())
            continue;
        Material* copy = function(*material);
        if (copy == nullptr)
            return nullptr;
        copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        copy->m_OwnerRendererID = renderer.GetInstanceID();
        return copy;
    }
    Material* copy = CreateMaterialObject(kPostLoadCreatedFromCode, kMemBaseObject);
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRendererID = renderer.GetInstanceID();
    // CreateMaterialObject has already given the copy a block of its own, which must be released
    // before the pointer is overwritten. Copying the source's block also brings its built sheet
    // along, so no rebuild is needed.
    ReleaseSharedData(copy->m_SharedData);
    copy->m_SharedData = material->m_SharedData != nullptr
                             ? ORVEX_NEW(SharedMaterialData, kMemMaterial)(*material->m_SharedData)
                             : nullptr;
    copy->CopySettingsFrom(*material);
    copy->m_SavedProperties = material->m_SavedProperties;
    return copy;
}

// Any earlier entry for the class is removed first, which keeps at most one function per class ID.
// Passing null therefore just unregisters.
void Material::SetInstanceCopyFunction(int classID, InstanceCopyFunction function)
{
    NotePictureChange("material");
    auto& functions = MaterialDetail::InstanceCopyFunctions();
    functions.erase(std::remove_if(functions.begin(), functions.end(),
                                   [classID](const auto& entry) { return entry.first == classID; }),
                    functions.end());
    if (function != nullptr)
        functions.emplace_back(classID, function);
}

// Created on first request and found again by ID afterwards. No shader is assigned, so GetShader
// supplies the error shader for it.
Material* Material::GetDefault()
{
    using namespace MaterialDetail;
    if (Material* existing = CastObjectTo<Material>(Object::IDToPointer(s_DefaultMaterialID)))
        return existing;
    Material* material = CreateMaterialObject(kPostLoadCreatedFromCode, kMemBaseObject);
    material->SetHideFlags(kHideFlagsDroppedComponent);
    s_DefaultMaterialID = material->GetInstanceID();
    return material;
}

Material* Material::GetDefaultStandard()
{
    using namespace MaterialDetail;
    if (Material* existing = CastObjectTo<Material>(Object::IDToPointer(s_DefaultStandardMaterialID)))
        return existing;
    // The error shader steps in both when there is no script mapper and when the mapper does not
    // know the name.
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPointer())
        shader = mapper->LookupShaderByName("Standard");
    if (shader == nullptr)
        shader = Shader::FindErrorShader();
    Material* material = NewForShader(shader, kHideFlagsDroppedComponent);
    s_DefaultStandardMaterialID = material->GetInstanceID();
    return material;
}

// --- Shader, queue, tags, passes ----------------------------------------------------------------

Shader* Material::ResolveShader() const
{
    return m_Shader.Dereference();
}

// Unlike ResolveShader, this substitutes the error shader when none is assigned or the reference
// does not resolve. It returns null only if the error shader is missing too.
Shader* Material::GetShader() const
{
    if (Shader* shader = ResolveShader())
        return shader;
    return Shader::FindErrorShader();
}

// Saved values of the previous shader stay in m_SavedProperties, so switching back brings them up
// again. The queue is overwritten with the new shader's, which discards a custom queue set before;
// a null shader resets it to -1.
void Material::SetShader(Shader* shader)
{
    NotePictureChange("material");
    m_Shader = shader;
    RebuildPropertySheet();
    Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    m_CustomRenderQueue = runtime != nullptr ? runtime->GetRenderQueue() : -1;
    InvalidatePassCaches();
}

// Zero and above count as an override, so a custom queue of 0 is honoured; a negative value defers
// to the shader. 2000 is returned when there is no runtime shader to ask.
int Material::GetRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetRenderQueue() : 2000;
}

// Returns -1 when the material does not set the tag; the result is otherwise a tag ID, as SetTag
// stores the value through the same lookup as the key.
int Material::FindTagValue(int tagNameID) const
{
    ShaderTagMap::const_iterator found = m_TagMap.find(tagNameID);
    return found != m_TagMap.end() ? found->second : -1;
}

void Material::SetTag(const char* key, const char* value)
{
    NotePictureChange("material");
    m_TagMap[LookupShaderTagID(key)] = LookupShaderTagID(value);
}

int Material::CountPasses() const
{
    Shader* shader = GetShader();
    Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return 0;
    // The active index can be negative or beyond the last subshader, and such a shader counts as
    // having no passes.
    const int active = runtime->GetActiveSubShaderIndex();
    if (active < 0 || active >= runtime->GetSubShaderCount())
        return 0;
    return runtime->GetSubShader(active).GetPassCount();
}

// The caller picks the subshader, which need not be the active one. Bad indices or a missing
// runtime shader give null before the context has been touched.
const VertexInputBindings* Material::ActivatePass(int passIndex, ShaderPassContext& context, int subShaderIndex)
{
    Shader* shader = GetShader();
    Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return nullptr;
    Fragmatic::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return nullptr;
    return PreparePass(*subShader.GetPass(passIndex), context, shader);
}

const VertexInputBindings* Material::PreparePass(Fragmatic::Pass& pass, ShaderPassContext& context, Shader* shader)
{
    // Lives until the function returns, so ApplyPass below still sees the merged keywords and the
    // context gets its own back afterwards.
    MaterialDetail::PassKeywordScope keywords(context, GetKeywordSet());
    if (!IsPropertySheetBuilt())
        RebuildPropertySheet();
    // This reference is good only for the test below, because UpdateShaderState may replace the
    // block with a unique copy. That is why the data is fetched again for the later steps.
    SharedMaterialData& data = GetSharedData();
    if ((data.flags & SharedMaterialData::kStateStale) != 0)
        UpdateShaderState();
    if ((GetSharedData().flags & SharedMaterialData::kValuesChanged) != 0)
        InvalidatePassCaches();
    if (GfxDevice* device = GetGfxDevice())
        device->AddSetPassCall();
    SharedMaterialData& current = GetSharedData();
    return ApplyPass(pass, current.stateHash, current.properties, context,
                     shader != nullptr ? &shader->GetShaderOwner() : nullptr);
}

// --- Runtime data ---------------------------------------------------------------------------------

SharedMaterialData& Material::GetSharedData()
{
    // Allocated on first use, so a reference can always be returned. The function does not
    // separate the block from other holders; writers call MakeSharedDataUnique for that.
    if (m_SharedData == nullptr)
        m_SharedData = ORVEX_NEW(SharedMaterialData, kMemMaterial)();
    return *m_SharedData;
}

const ShaderPropertySheet& Material::GetProperties()
{
    if (!IsPropertySheetBuilt())
        RebuildPropertySheet();
    return GetSharedData().properties;
}

// Hands the block to a render node with one more reference, which the holder must release. With
// one reference the call raises the count to 2; a later SetFloat then finds it is not 1 and writes
// to a copy, so the node keeps the values it was given. Flags are settled before Retain, since
// clearing them afterwards would itself force a copy.
SharedMaterialData* Material::AcquireSharedDataForRender()
{
    if (!IsPropertySheetBuilt())
        RebuildPropertySheet();
    if ((GetSharedData().flags & SharedMaterialData::kStateStale) != 0)
        UpdateShaderState();
    if ((GetSharedData().flags & SharedMaterialData::kValuesChanged) != 0)
        InvalidatePassCaches();
    SharedMaterialData& data = GetSharedData();
    data.Retain();
    return &data;
}

// Copy on write: does nothing while this material is the only holder or has no block. Otherwise
// m_SharedData points to a new block afterwards, and references taken from GetSharedData earlier
// must not be used for writing.
void Material::MakeSharedDataUnique()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = ORVEX_NEW(SharedMaterialData, kMemMaterial)(*m_SharedData);
    ReleaseSharedData(m_SharedData);
    m_SharedData = copy;
}

// Adds an entry for each declared property that has none. emplace leaves existing entries alone,
// so values already saved win over defaults. Setters update a saved value only if its entry
// exists, which is what these entries provide.
void Material::AddMissingDefaultsToSavedProperties(const ShaderPropertySheet& defaults)
{
    for (int i = defaults.GetGroupBegin(kPropertyGroupFloat); i < defaults.GetGroupEnd(kPropertyGroupFloat); ++i)
        m_SavedProperties.floats.emplace(defaults.GetNameID(i), defaults.GetFloat(i));
    for (int i = defaults.GetGroupBegin(kPropertyGroupVector); i < defaults.GetGroupEnd(kPropertyGroupVector); ++i)
    {
        // Vectors that belong to a texture are left out, so they do not turn up as colours in the
        // saved values; scale and offset are saved with the texture below.
        if ((defaults.GetFlags(i) & kPropertyFlagTextureCompanion) != 0)
            continue;
        const Vector4f value = defaults.GetVector(i);
        m_SavedProperties.colors.emplace(defaults.GetNameID(i), ColorRGBA(value.x, value.y, value.z, value.w));
    }
    for (int i = defaults.GetGroupBegin(kPropertyGroupTexture); i < defaults.GetGroupEnd(kPropertyGroupTexture); ++i)
    {
        const TexturePropertyRecord* record = defaults.GetTextureRecord(i);
        // The four components are scale x, scale y, offset x and offset y: (2, 2, 0.5, 0) is saved
        // as scale (2, 2) and offset (0.5, 0). The texture reference itself stays empty.
        const Vector4f scaleOffset = defaults.GetScaleOffset(record != nullptr ? record->scaleOffsetOffset : -1);
        OrvexTexEnv entry;
        entry.scale = Vector2f(scaleOffset.x, scaleOffset.y);
        entry.offset = Vector2f(scaleOffset.z, scaleOffset.w);
        m_SavedProperties.texEnvs.emplace(defaults.GetNameID(i), entry);
    }
}

void Material::RebuildPropertySheet()
{
    Shader* shader = GetShader();
    Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return;
    MakeSharedDataUnique();
    SharedMaterialData& data = GetSharedData();
    const ShaderPropertySheet& defaults = runtime->GetDefaultProperties();
    data.properties.CopyFrom(defaults);
    AddMissingDefaultsToSavedProperties(defaults);

    // Only the properties the shader declares take saved values.
    ShaderPropertySheet& sheet = data.properties;
    for (const auto& entry : m_SavedProperties.floats)
    {
        if (sheet.FindPropertyIndex(entry.first, kPropertyGroupFloat) != -1)
            sheet.SetFloat(entry.first, entry.second);
    }
    for (const auto& entry : m_SavedProperties.colors)
    {
        if (sheet.FindPropertyIndex(entry.first, kPropertyGroupVector) != -1)
        {
            const ColorRGBA& c = entry.second;
            sheet.SetVector(entry.first, Vector4f(c.r, c.g, c.b, c.a));
        }
    }
    for (const auto& entry : m_SavedProperties.texEnvs)
    {
        if (sheet.FindPropertyIndex(entry.first, kPropertyGroupTexture) == -1)
            continue;
        ShaderTextureDescription description;
        const bool hasTexture = MaterialDetail::DescribeTexture(entry.second.texture.Dereference(), description);
        // Scale and offset are applied even if the reference resolves to no texture, so they are
        // in place when one is assigned later.
        sheet.SetTextureWithScaleOffset(entry.first, hasTexture ? &description : nullptr, entry.second.scale,
                                        entry.second.offset);
    }
    data.shader = shader;
    // Has to be set before UpdateShaderState, which stops early with zero hashes while the sheet
    // counts as not built.
    data.flags |= SharedMaterialData::kPropertiesBuilt;
    UpdateShaderState();
}

// Empties the sheet but not m_SavedProperties, so the next rebuild restores the values.
void Material::ClearPropertySheet()
{
    MakeSharedDataUnique();
    SharedMaterialData& data = GetSharedData();
    data.properties.Clear(false);
    // The complement is computed as int, and the cast brings it back to the width of the flags.
    data.flags &= UInt8(~SharedMaterialData::kPropertiesBuilt);
    data.flags |= SharedMaterialData::kValuesChanged;
}

// Recomputes the two hashes from keywords, material values and global values, and prepares the
// matching device states. It uses ResolveShader, so a material drawn with the error shader keeps
// both hashes at zero.
void Material::UpdateShaderState()
{
    MakeSharedDataUnique();
    SharedMaterialData& data = GetSharedData();
    // The flag is cleared and the hashes are zeroed ahead of the early returns, so a material
    // without a usable shader neither keeps old hashes nor is updated again for every pass.
    data.flags &= UInt8(~SharedMaterialData::kStateStale);
    data.shadowCasterHash = 0;
    data.stateHash = 0;
    Shader* shader = ResolveShader();
    if (shader == nullptr || (data.flags & SharedMaterialData::kPropertiesBuilt) == 0)
        return;
    Fragmatic::RuntimeShader* runtime = shader->GetRuntimeShader();
    if (runtime == nullptr)
        return;
    const ShaderPropertySheet* globals = MaterialDetail::GlobalProperties();
    int shadowPassIndex = 0;
    if (Fragmatic::Pass* shadowCaster = shader->GetShadowCasterPass(shader->ActiveSubShaderIndex(), shadowPassIndex))
        data.shadowCasterHash =
            MaterialDetail::ComputeShadowCasterKey(*shadowCaster, data.keywords, data.properties, globals);
    // The same hash serves as the key under which the states are created here and is passed to
    // ApplyPass later, so it must be computed first.
    data.stateHash = Fragmatic::ComputeRenderStateKey(runtime->GetReferencedPropertyIDs(), &data.properties, globals);
    if (GfxDevice* device = GetGfxDevice())
        runtime->EnsureDeviceStates(*device, data.stateHash, &data.properties, globals);
}

// Marks the hashes stale only if they depend on the property: a tint read by neither the render
// states nor the shadow caster costs no update, while a cutoff read by the shadow caster does. An
// unbuilt sheet needs no mark, because building it computes the hashes anyway.
void Material::PropertyChanged(int nameID)
{
    Shader* shader = ResolveShader();
    if (shader == nullptr || !IsPropertySheetBuilt())
        return;
    MakeSharedDataUnique();
    SharedMaterialData& data = GetSharedData();
    data.shader = shader;
    bool readByState = false;
    int shadowPassIndex = 0;
    if (Fragmatic::Pass* shadowCaster = shader->GetShadowCasterPass(shader->ActiveSubShaderIndex(), shadowPassIndex))
        readByState = MaterialDetail::Contains(shadowCaster->GetState().GetReferencedProperties(), nameID) ||
                      shadowCaster->GetReadProperties().count(nameID) != 0;
    if (Fragmatic::RuntimeShader* runtime = shader->GetRuntimeShader())
        readByState = readByState || MaterialDetail::Contains(runtime->GetReferencedPropertyIDs(), nameID);
    if (readByState)
        data.flags |= SharedMaterialData::kStateStale;
}

// Without a block there are no hashes to renew, and none is allocated just to carry the flag.
void Material::MarkKeywordStateStale()
{
    if (m_SharedData == nullptr)
        return;
    MakeSharedDataUnique();
    m_SharedData->flags |= SharedMaterialData::kStateStale;
}

void Material::InvalidatePassCaches()
{
    // No per-pass device objects are cached yet: only the flag remains.
    MakeSharedDataUnique();
    GetSharedData().flags &= UInt8(~SharedMaterialData::kValuesChanged);
}

void Material::InvalidateAllMaterials()
{
    // No material enters the list of materials with per-pass caches, so none has any to drop.
}

// Drops queue override, sheet and saved values before rebuilding; saved values left in place would
// be laid over the defaults again. Keywords are kept and parsed anew from their text. The rebuild
// takes its shader from GetShader, so the argument is expected to be the material's own.
void Material::ResetToShaderDefaults(Shader* shader)
{
    m_CustomRenderQueue = -1;
    ClearPropertySheet();
    m_SavedProperties.Clear();
    MakeSharedDataUnique();
    GetSharedData().shader = shader;
    if (shader == nullptr && Shader::FindErrorShader() == nullptr)
        return;
    MakeSharedDataUnique();
    GetSharedData().keywords.SetFromString(m_ShaderKeywords.c_str());
    RebuildPropertySheet();
}

// Fills in the saved entries without building the sheet, so that a write finds an entry to update.
// A built sheet has been through RebuildPropertySheet, which has already added them.
void Material::PrepareForWrite()
{
    if (IsPropertySheetBuilt())
        return;
    Shader* shader = ResolveShader();
    Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime != nullptr)
        AddMissingDefaultsToSavedProperties(runtime->GetDefaultProperties());
}

// --- Property values --------------------------------------------------------------------------------

void Material::SetFloat(int nameID, float value)
{
    NotePictureChange("material");
    // Only an existing saved entry is updated. A value for an ID without one goes to the sheet
    // alone and does not survive the next rebuild. The other value setters follow the same
    // pattern.
    OrvexPropertySheet::FloatMap::iterator saved = m_SavedProperties.floats.find(nameID);
    if (saved != m_SavedProperties.floats.end())
        saved->second = value;
    MaterialDetail::EnsureBuiltForWrite(*this);
    GetSharedData().properties.SetFloat(nameID, value);
    PropertyChanged(nameID);
}

void Material::SetColor(int nameID, const ColorRGBA& color)
{
    NotePictureChange("material");
    OrvexPropertySheet::ColorMap::iterator saved = m_SavedProperties.colors.find(nameID);
    if (saved != m_SavedProperties.colors.end())
        saved->second = color;
    MaterialDetail::EnsureBuiltForWrite(*this);
    GetSharedData().properties.SetVector(nameID, Vector4f(color.r, color.g, color.b, color.a));
    PropertyChanged(nameID);
}

void Material::SetColorComponent(int nameID, int component, float value)
{
    NotePictureChange("material");
    // Components run from 0 to 3, and anything else is ignored before saved values or sheet are
    // touched.
    if (component < 0 || component > 3)
        return;
    OrvexPropertySheet::ColorMap::iterator saved = m_SavedProperties.colors.find(nameID);
    if (saved != m_SavedProperties.colors.end())
        saved->second[component] = value;
    MaterialDetail::EnsureBuiltForWrite(*this);
    GetSharedData().properties.SetVectorComponent(nameID, component, value, Vector4f(0.0F, 0.0F, 0.0F, 0.0F));
    PropertyChanged(nameID);
}

// The saved entry keeps the reference to the texture, while the sheet receives only a description
// of it. Without a runtime shader the sheet is left alone and the saved entry, if there is one, is
// the only thing that changes.
void Material::SetTexture(int nameID, Texture* texture)
{
    NotePictureChange("material");
    OrvexPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.texEnvs.find(nameID);
    if (saved != m_SavedProperties.texEnvs.end())
        saved->second.texture = texture;
    Shader* shader = ResolveShader();
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
    {
        MaterialDetail::EnsureBuiltForWrite(*this);
        ShaderTextureDescription description;
        const bool hasTexture = MaterialDetail::DescribeTexture(texture, description);
        GetSharedData().properties.SetTexture(nameID, hasTexture ? &description : nullptr);
    }
    PropertyChanged(nameID);
}

void Material::SetTextureScaleOffset(int nameID, const Vector2f& scale, const Vector2f& offset)
{
    NotePictureChange("material");
    OrvexPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.texEnvs.find(nameID);
    if (saved != m_SavedProperties.texEnvs.end())
    {
        saved->second.scale = scale;
        saved->second.offset = offset;
    }
    MaterialDetail::EnsureBuiltForWrite(*this);
    GetSharedData().properties.SetTextureScaleOffset(nameID, scale, offset);
    PropertyChanged(nameID);
}

// Components 0 and 1 are scale x and y, 2 and 3 are offset x and y.
void Material::SetTextureScaleOffsetComponent(int nameID, int component, float value)
{
    NotePictureChange("material");
    if (component < 0 || component > 3)
        return;
    OrvexPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.texEnvs.find(nameID);
    if (saved != m_SavedProperties.texEnvs.end())
    {
        // Component 3 is not below 2 and so selects the offset; 3 % 2 is 1, which selects y.
        Vector2f& pair = component < 2 ? saved->second.scale : saved->second.offset;
        (component % 2 == 0 ? pair.x : pair.y) = value;
    }
    MaterialDetail::EnsureBuiltForWrite(*this);
    GetSharedData().properties.SetTextureScaleOffsetComponent(nameID, component, value);
    PropertyChanged(nameID);
}

// Reading may build the sheet first, hence the const_cast. A property that is not a float in the
// sheet reads as 0.
float Material::GetFloat(int nameID) const
{
    const ShaderPropertySheet& sheet = const_cast<Material*>(this)->GetProperties();
    const int index = sheet.FindPropertyIndex(nameID, kPropertyGroupFloat);
    return index != -1 ? sheet.GetFloat(index) : 0.0F;
}

ColorRGBA Material::GetColor(int nameID) const
{
    const ShaderPropertySheet& sheet = const_cast<Material*>(this)->GetProperties();
    const int index = sheet.FindPropertyIndex(nameID, kPropertyGroupVector);
    if (index == -1)
        return ColorRGBA(0.0F, 0.0F, 0.0F, 0.0F);
    const Vector4f value = sheet.GetVector(index);
    return ColorRGBA(value.x, value.y, value.z, value.w);
}

// Answered from the saved values, since the sheet has no texture object to give back. It therefore
// builds nothing, and returns null for an ID without a saved entry.
Texture* Material::GetTexture(int nameID) const
{
    OrvexPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.texEnvs.find(nameID);
    return saved != m_SavedProperties.texEnvs.end() ? saved->second.texture.Dereference() : nullptr;
}

bool Material::HasProperty(int nameID) const
{
    return const_cast<Material*>(this)->GetProperties().HasProperty(nameID);
}

// --- Keywords -------------------------------------------------------------------------------------

void Material::EnableKeyword(const char* name)
{
    // Done before the reference to the keywords is taken, as a later copy would leave that
    // reference on the old block.
    MakeSharedDataUnique();
    const int index = ShaderKeywordIndexFor(name != nullptr ? name : "");
    ShaderKeywordSet& keywords = GetSharedData().keywords;
    if (index == kNoShaderKeyword || keywords.IsEnabled(index))
        return;
    keywords.Enable(index);
    // The text is rewritten from the set because PostLoad and ResetToShaderDefaults parse the set
    // from the text; a keyword missing there would be lost at the next reload.
    const std::string text = keywords.ToString();
    m_ShaderKeywords.assign(text.c_str(), text.size());
    MarkKeywordStateStale();
}

// Mirror of EnableKeyword: an unknown or already disabled keyword returns early, without rewriting
// the text or marking the hashes stale.
void Material::DisableKeyword(const char* name)
{
    MakeSharedDataUnique();
    const int index = ShaderKeywordIndexFor(name != nullptr ? name : "");
    ShaderKeywordSet& keywords = GetSharedData().keywords;
    if (index == kNoShaderKeyword || !keywords.IsEnabled(index))
        return;
    keywords.Disable(index);
    const std::string text = keywords.ToString();
    m_ShaderKeywords.assign(text.c_str(), text.size());
    MarkKeywordStateStale();
}

// Replaces the whole set, and null clears it. The text is stored as given, until EnableKeyword or
// DisableKeyword next changes the set and writes it out again.
void Material::SetShaderKeywords(const char* keywords)
{
    NotePictureChange("material");
    m_ShaderKeywords = keywords != nullptr ? keywords : "";
    MakeSharedDataUnique();
    GetSharedData().keywords.SetFromString(m_ShaderKeywords.c_str());
    MarkKeywordStateStale();
}

// Returned by value, so the result stays valid when the block is replaced. Before a block exists,
// the set is parsed from the text without allocating one.
ShaderKeywordSet Material::GetKeywordSet() const
{
    if (m_SharedData != nullptr)
        return m_SharedData->keywords;
    ShaderKeywordSet keywords;
    keywords.SetFromString(m_ShaderKeywords.c_str());
    return keywords;
}
} // namespace Orvex
