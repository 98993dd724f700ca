/*
 * Builds a runtime shader from shader text and unpacked sub-program data, and lets shaders that
 * fail to build share one default runtime shader, taken from the error shader. Sub-program data
 * has to be unpacked before EnsureParsed runs, because the build reads it through BuildOwner and
 * then frees it. After a build the active sub-shader is selected and a shadow-caster pass is
 * cached. The default pointer, the cached instance IDs and the two pending lists are process-wide;
 * ProcessPendingShaders works through the lists and can move a shader from its own runtime shader
 * to the default.
 */
#include "Runtime/ShaderAssets/Shader.h"

#include "Runtime/Core/Archive/Compressor.h"
#include "Runtime/Core/Kernel/AsciiCase.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/Shaders/FragmaticBuild.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderMessages.h"

#include <climits>
#include <memory>

namespace ShaderDetail
{
// Main-thread state of the shader system.
Fragmatic::RuntimeShader* s_DefaultRuntimeShader = nullptr;
// Zero means not looked up yet or not found. An ID is kept instead of a pointer, so each use has
// to resolve it again and a destroyed shader leaves no stale address here.
SInt32 s_ErrorShaderID = 0;
SInt32 s_ClearShaderID = 0;
// Both lists may hold zeros and duplicates. A zero resolves to no shader, and a shader replaced
// once no longer counts as supported, so its second entry is skipped.
dynamic_array<SInt32> s_ReplaceList(kMemShader);
dynamic_array<SInt32> s_RecheckList(kMemShader);

// The shader asset as the front end sees it while it builds the runtime shader.
class BuildOwner : public Fragmatic::ShaderBuildOwner, public Fragmatic::ShaderResolver
{
public:
    explicit BuildOwner(Shader& shader) : m_Shader(shader) {}

    // Has data only during the build: ParseAndPostLoad empties the blob straight after it.
    bool GetSubProgramData(int index, const UInt8*& data, size_t& size) const override
    {
        return m_Shader.GetSubProgramData(index, data, size);
    }
    int GetInstanceID() const override { return m_Shader.GetInstanceID(); }
    bool IsPersistent() const override { return m_Shader.IsPersistent(); }
    Fragmatic::ShaderResolver& GetResolver() override { return *this; }

    // The return value says whether the name was found, outShader whether it is usable. A shader
    // that is found but unsupported gives true with a null outShader; an unknown name gives false.
    bool FindShader(const std::string& name, Fragmatic::RuntimeShader*& outShader) override
    {
        outShader = nullptr;
        // A baked shader uses mode 1 and sees only its stored list. Any other uses mode 0, which
        // also adds what it finds to that list.
        Shader* found = FindShaderForDependency(name.c_str(), m_Shader.GetDependencies(), m_Shader.IsBaked() ? 1 : 0);
        if (found == nullptr)
            return false;
        // A shader that cannot run here lends nothing (its runtime shader is the error shader's).
        if (found->IsSupported())
            outShader = found->GetRuntimeShader();
        return true;
    }

private:
    Shader& m_Shader;
};

Shader* ResolveShader(SInt32 instanceID)
{
    return instanceID != 0 ? PPtr<Shader>::FromInstanceID(instanceID).Dereference() : nullptr;
}
} // namespace ShaderDetail

Object* Shader::Create(MemoryLabel label, ObjectCreationMode mode)
{
    Shader* shader = ORVEX_NEW(Shader, label)(label);
    // A shader made for loading waits for its data; any other points at the default one now.
    if (mode != kCreateObjectFromLoadingThread)
        shader->UpdateActiveSubShader();
    return shader;
}
// The shader system's shutdown: the default runtime shader and the pending lists go.
void CleanupShaderClass()
{
    Shader::UnloadDefaultRuntimeShader();
    ShaderDetail::s_ReplaceList.clear_dealloc();
    ShaderDetail::s_RecheckList.clear_dealloc();
}
ORVEX_IMPLEMENT_CLASS_REGISTRATION(Shader, Shader, false, nullptr, nullptr, &CleanupShaderClass)
ORVEX_IMPLEMENT_SERIALIZE(Shader)

Shader::Shader(MemoryLabel label)
    : TextAsset(label), m_RuntimeShader(ShaderDetail::s_DefaultRuntimeShader), m_ShadowCasterPass(nullptr),
      m_ShadowCasterPassIndex(0), m_SubProgramBlob(kMemShader), m_Dependencies(label), m_ShaderIsBaked(false),
      m_NeedsParse(false), m_Parsed(false), m_Owner(*this), m_WritesStoredForm(false), m_StoredBlob(kMemShader),
      m_StoredDecompressedSize(0)
{
    // With no default yet, the new shader starts with a null runtime shader and the global LOD
    // limit is opened fully, so no sub-shader is ruled out by a lower limit.
    if (m_RuntimeShader == nullptr)
        Fragmatic::SetGlobalMaximumShaderLOD(INT_MAX);
}

Shader::~Shader()
{
    // Forgetting the ID makes the next GetErrorShader call fetch the built-in resource again.
    if (GetInstanceID() != 0 && GetInstanceID() == ShaderDetail::s_ErrorShaderID)
        ShaderDetail::s_ErrorShaderID = 0;
    DestroyRuntimeShader();
}

// Deletes the runtime shader only when this shader owns it. The shared default is merely let go,
// even by the error shader it came from; UnloadDefaultRuntimeShader deletes that one. The cached
// shadow pass belongs to the runtime shader, so it has to be cleared along with it.
void Shader::DestroyRuntimeShader()
{
    if (m_RuntimeShader != nullptr && m_RuntimeShader != ShaderDetail::s_DefaultRuntimeShader)
        ORVEX_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

// Frees the runtime shader ahead of the destructor, whose own call then finds null and does
// nothing.
void Shader::PrepareForDestroy()
{
    DestroyRuntimeShader();
}

void Shader::PostLoadOnLoadingThread()
{
    // Also true when both pointers are null, that is, before any default exists. A shader that
    // already has its own runtime shader is left as it is. The build itself waits for PostLoad.
    if (m_RuntimeShader == ShaderDetail::s_DefaultRuntimeShader)
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_NeedsParse = true;
    }
}

void Shader::PostLoad(int mode)
{
    Super::PostLoad(mode);
    EnsureParsed();
}

bool Shader::SetScriptText(const CoreString& text, int)
{
    return SetScriptTextAndReparse(text);
}

bool Shader::SetScriptTextAndReparse(const CoreString& text)
{
    SetScriptTextForShader(text);
    // Forces a build even though a runtime shader exists; without it EnsureParsed would return
    // early and keep the result of the old text.
    m_NeedsParse = true;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    EnsureParsed();
    return IsSupported();
}

void Shader::EnsureParsed()
{
    // Without an error shader a shader that failed has no runtime shader; it is not built again
    // until its text changes (its compiled data is gone).
    if (!m_NeedsParse && (m_RuntimeShader != nullptr || m_Parsed))
        return;
    ParseAndPostLoad();
    UpdateActiveSubShader();
}

void Shader::ParseAndPostLoad()
{
    // Both flags are set before the build, so an EnsureParsed call on this shader during it
    // returns at once instead of starting a second build.
    m_NeedsParse = false;
    m_Parsed = true;
    DestroyRuntimeShader();
    // Mode 0 lookups fill the list again during the build, so old entries must go first. A baked
    // shader's list is the input of its lookups and has to survive.
    if (!m_ShaderIsBaked)
        m_Dependencies.clear();
    ShaderErrors errors;
    std::unique_ptr<Fragmatic::ParserShader> parsed;
    ShaderDetail::BuildOwner owner(*this);
    GfxDevice* device = GetGfxDevice();
    // Without a device the text is still built, for the null renderer.
    const int renderer = device != nullptr ? int(device->GetRenderer()) : int(kGfxRendererNull);
    const CoreString& text = GetScriptText();
    Fragmatic::RuntimeShader* built =
        Fragmatic::CreateShaderFromSource(text.c_str(), text.size(), parsed, errors, renderer, &owner);
    parsed.reset();
    // The compiled sub-programs are read only while the runtime shader is built.
    m_SubProgramBlob.clear_dealloc();
    // The current shader name is process-wide, so it is copied before another build can change it.
    m_ParsedName = GetCurrentShaderName();
    if (built == nullptr)
    {
        PrintShaderWarning("Unsupported: '%s' - Setting to default shader.\n", m_ParsedName.c_str());
        // Still null when no error shader has been loaded; m_Parsed then keeps EnsureParsed from
        // trying again.
        built = ShaderDetail::s_DefaultRuntimeShader;
    }
    m_RuntimeShader = built;
}

// Must run after each change of runtime shader that should be drawn with, since it selects the
// sub-shader and refreshes the cached shadow pass. A shader on the default gets the default's
// pass.
void Shader::UpdateActiveSubShader()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_RuntimeShader == nullptr)
        return;
    m_RuntimeShader->UpdateSubShaderSelection();
    FindShadowCasterPass();
}

// Takes the first pass tagged as shadow caster over all sub-shaders, not just the active one. The
// index counts within the pass's own sub-shader: a match in the second pass of the third
// sub-shader gives 1. The runtime shader must not be null.
void Shader::FindShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    for (int s = 0; s < m_RuntimeShader->GetSubShaderCount(); ++s)
    {
        const Fragmatic::SubShader& subShader = m_RuntimeShader->GetSubShader(s);
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            // Tag strings compare without case.
            if (FindTagValue(subShader.GetPass(p)->GetTags(), kShaderTagLightMode) == kShaderTagShadowCaster)
            {
                m_ShadowCasterPass = subShader.GetPass(p);
                m_ShadowCasterPassIndex = p;
                return;
            }
        }
    }
}

// Supported means having a runtime shader of its own. The error shader therefore reports false
// once its runtime shader has become the default.
bool Shader::IsSupported() const
{
    return m_RuntimeShader != nullptr && m_RuntimeShader != ShaderDetail::s_DefaultRuntimeShader;
}

int Shader::ActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetActiveSubShaderIndex() : -1;
}

// Prefers the sub-shader's own shadow-caster pass and otherwise falls back to the cached one,
// which may lie in another sub-shader; outPassIndex then counts in that other one. A bad index or
// a sub-shader that casts no shadows gives null and 0.
Fragmatic::Pass* Shader::GetShadowCasterPass(int subShaderIndex, int& outPassIndex) const
{
    outPassIndex = 0;
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const Fragmatic::SubShader& subShader = m_RuntimeShader->GetSubShader(subShaderIndex);
    if (!subShader.CastsShadows())
        return nullptr;
    if (subShader.GetShadowCasterPass() >= 0)
    {
        outPassIndex = subShader.GetShadowCasterPass();
        return subShader.GetPass(outPassIndex);
    }
    outPassIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

// Gives the first sub-shader in order whose tag has this value, whether active or not, or -1.
int Shader::FindSubShaderWithTag(int tag, int value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (int i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
    {
        if (FindTagValue(m_RuntimeShader->GetSubShader(i).GetTags(), tag) == value)
            return i;
    }
    return -1;
}

bool Shader::IsBatchingDisabled(float lodFade) const
{
    if (m_RuntimeShader == nullptr)
        return false;
    switch (m_RuntimeShader->GetDisableBatchingMode())
    {
        case Fragmatic::kDisableBatchingAlways: return true;
        // A fade of 0.5 disables batching in this mode, a fade of 0 leaves it on.
        case Fragmatic::kDisableBatchingWhenLODFading: return lodFade != 0.0F;
        default: return false;
    }
}

bool Shader::GetSubProgramData(int index, const UInt8*& data, size_t& size) const
{
    return Fragmatic::FindSubProgramEntry(m_SubProgramBlob.data(), m_SubProgramBlob.size(), index, data, size);
}

// Sets only the form that is written out. The blob the build reads stays untouched, so this shader
// gains no usable programs until the data has been written and read back.
void Shader::SetStoredSubProgramData(const dynamic_array<UInt8>& compressed, UInt32 decompressedSize, bool baked)
{
    m_WritesStoredForm = true;
    m_ShaderIsBaked = baked;
    m_StoredBlob.assign(compressed.begin(), compressed.end());
    m_StoredDecompressedSize = decompressedSize;
}

void Shader::ReadStoredSubProgramData(const dynamic_array<UInt8>& compressed, UInt32 decompressedSize)
{
    // Cleared first, so that each early return below leaves the shader without programs and not
    // with those of an earlier read.
    m_SubProgramBlob.clear_dealloc();
    if (compressed.empty() || decompressedSize == 0)
        return;
    if (decompressedSize > kMaxSubProgramDataSize)
    {
        ErrorStringObject(FormatString("Shader sub-program data of %u bytes is larger than the %u bytes allowed.",
                                       decompressedSize, UInt32(kMaxSubProgramDataSize)),
                          this);
        return;
    }
    // LZ4 expands a byte to at most 255 (a match-length byte adds 255): a larger claim is refused
    // before anything is allocated for it.
    const UInt64 expandable = UInt64(compressed.size()) * kMaxLz4Expansion;
    // The product is 64-bit because it can pass 32 bits: 20,000,000 compressed bytes times 255 is
    // 5,100,000,000. For a small case, 10 bytes may claim up to 2,550; a claim of 2,551 is
    // refused.
    if (decompressedSize > expandable)
    {
        ErrorStringObject(FormatString("Shader sub-program data claims %u bytes, more than its %u compressed bytes can "
                                       "hold; the shader has no compiled programs.",
                                       decompressedSize, UInt32(compressed.size())),
                          this);
        return;
    }
    m_SubProgramBlob.resize_uninitialized(decompressedSize);
    IDecompressor* decompressor = CreateDecompressor(3, kMemTempAlloc);
    size_t sourceSize = compressed.size();
    size_t destinationSize = decompressedSize;
    // Decompress changes destinationSize to what it wrote, so a short result is caught below by
    // comparing it with the stored size.
    const bool decoded = decompressor != nullptr && decompressor->Decompress(compressed.data(), &sourceSize,
                                                                             m_SubProgramBlob.data(), &destinationSize);
    ORVEX_DELETE(decompressor, kMemTempAlloc);
    // Bytes the decoder did not write are never read as entries.
    if (!decoded || destinationSize != decompressedSize)
    {
        m_SubProgramBlob.clear_dealloc();
        ErrorStringObject("Shader sub-program data could not be decompressed; the shader has no compiled programs.",
                          this);
    }
}

// --- Process-wide ----------------------------------------------------------------------------------

Shader* Shader::GetErrorShader()
{
    using namespace ShaderDetail;
    if (Shader* cached = ResolveShader(s_ErrorShaderID))
        return cached;
    Shader* shader = GetBuiltinResource<Shader>("Internal-ErrorShader.shader");
    if (shader == nullptr)
        return nullptr;
    // Recorded before the build, so a nested call that asks for the error shader gets this one
    // from the cache.
    s_ErrorShaderID = shader->GetInstanceID();
    shader->EnsureParsed();
    // Only the first supported error shader provides the default. If it is destroyed and loaded
    // again while the default lives on, the new one keeps a runtime shader of its own.
    if (s_DefaultRuntimeShader == nullptr && shader->IsSupported())
    {
        s_DefaultRuntimeShader = shader->m_RuntimeShader;
        Fragmatic::SetErrorRuntimeShader(s_DefaultRuntimeShader);
    }
    return shader;
}

// Gives up with null when the resource has no ID or is not available, where GetErrorShader would
// request it regardless.
Shader* Shader::FindErrorShader()
{
    using namespace ShaderDetail;
    if (Shader* cached = ResolveShader(s_ErrorShaderID))
        return cached;
    const SInt32 instanceID =
        GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-ErrorShader.shader");
    if (instanceID == 0 || !IsObjectAvailable(instanceID))
        return nullptr;
    return GetErrorShader();
}

Shader* Shader::GetClearShader()
{
    using namespace ShaderDetail;
    if (Shader* cached = ResolveShader(s_ClearShaderID))
        return cached;
    Shader* shader = GetBuiltinResource<Shader>("Internal-Clear.shader");
    // A failed lookup stores 0, so the next call tries again.
    s_ClearShaderID = shader != nullptr ? shader->GetInstanceID() : 0;
    return shader;
}

Fragmatic::RuntimeShader* Shader::GetDefaultRuntimeShader()
{
    return ShaderDetail::s_DefaultRuntimeShader;
}

void Shader::UnloadDefaultRuntimeShader()
{
    using namespace ShaderDetail;
    if (s_DefaultRuntimeShader == nullptr)
        return;
    if (Shader* error = ResolveShader(s_ErrorShaderID);
        error != nullptr && error->m_RuntimeShader == s_DefaultRuntimeShader)
    {
        // The error shader must let go before the default pointer becomes null. Otherwise its
        // DestroyRuntimeShader would take the deleted object for its own and delete it a second
        // time.
        error->m_RuntimeShader = nullptr;
        error->m_ShadowCasterPass = nullptr;
        error->m_ShadowCasterPassIndex = 0;
    }
    Fragmatic::SetErrorRuntimeShader(nullptr);
    ORVEX_DELETE(s_DefaultRuntimeShader, kMemShader);
    s_DefaultRuntimeShader = nullptr;
    SetCurrentShaderName("");
}

void Shader::QueueForErrorShader(Shader* shader)
{
    ShaderDetail::s_ReplaceList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueForSupportRecheck(Shader* shader)
{
    ShaderDetail::s_RecheckList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

// Rechecks run before replacements because they can add to the replace list: a shader that loses
// its last sub-shader moves to the default within the same call.
void Shader::ProcessPendingShaders()
{
    using namespace ShaderDetail;
    if (s_ReplaceList.empty() && s_RecheckList.empty())
        return;
    for (SInt32 instanceID : s_RecheckList)
    {
        Shader* shader = ResolveShader(instanceID);
        if (shader == nullptr || !shader->IsSupported())
            continue;
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        // The cached pass may have gone with a removed sub-shader, so it is searched for again
        // among those left. A shader that had none cannot gain one by removal.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->FindShadowCasterPass();
        if (shader->m_RuntimeShader->GetSubShaderCount() == 0)
            s_ReplaceList.push_back(instanceID);
    }
    s_RecheckList.clear();
    for (SInt32 instanceID : s_ReplaceList)
    {
        Shader* shader = ResolveShader(instanceID);
        if (shader == nullptr || !shader->IsSupported())
            continue;
        // Has to come before the assignment, which would otherwise drop the only pointer to the
        // old runtime shader. It also clears the cached shadow pass.
        shader->DestroyRuntimeShader();
        shader->m_RuntimeShader = s_DefaultRuntimeShader;
    }
    s_ReplaceList.clear();
    // Materials would drop their cached passes here; they do not exist yet.
}
