/*
 * Picks the compiled variant that best fits the requested keywords and makes its device program on
 * first use. GetVariant looks in the cache, then scores the variants that are not excluded, then
 * calls EnsureDeviceProgram on the winner. A failure excludes the keyword sets, which also empties
 * the cache, so the next call chooses again. The cache holds plain pointers to variants the
 * program owns, so it is cleared whenever variants are added, removed or excluded.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderMessages.h"

#include <bit>
#include <climits>

namespace ShaderProgramDetail
{
// For a request of DIRECTIONAL alone, a variant for DIRECTIONAL scores 1, one with no keywords 0,
// and one for DIRECTIONAL SHADOWS_SCREEN 1 - 16 = -15. Requested keywords the variant lacks cost
// nothing.
int ScoreVariant(const ShaderKeywordSet& variant, const ShaderKeywordSet& requested)
{
    int matched = 0;
    int missing = 0;
    for (int i = 0; i < ShaderKeywordSet::kWordCount; ++i)
    {
        matched += std::popcount(variant.GetWord(i) & requested.GetWord(i));
        missing += std::popcount(variant.GetWord(i) & ~requested.GetWord(i));
    }
    return matched - 16 * missing;
}

// Only an exact match counts: excluding a set leaves its subsets and supersets available.
bool IsExcluded(const ShaderKeywordSet& keywords, const dynamic_array<ShaderKeywordSet>& excluded)
{
    for (const ShaderKeywordSet& set : excluded)
    {
        if (set == keywords)
            return true;
    }
    return false;
}

// Parameters without a name (-1) and built-in names stay out of the pass's set.
void AddPropertyName(ShaderPropertyIDSet& names, int nameID)
{
    if (nameID != -1 && !IsBuiltinPropertyNameID(nameID))
        names.insert(nameID);
}

// The names of everything the program reads from property sheets.
void CollectParameterNames(const GpuProgramParameters& parameters, ShaderPropertyIDSet& names)
{
    for (const ValueParameter& value : parameters.GetValueParams())
        AddPropertyName(names, value.nameID);
    for (const ConstantBufferParameters& buffer : parameters.GetConstantBuffers())
    {
        for (const ValueParameter& value : buffer.values)
            AddPropertyName(names, value.nameID);
    }
    for (const TextureParameter& texture : parameters.GetTextureParams())
        AddPropertyName(names, texture.nameID);
    for (const BufferParameter& buffer : parameters.GetBufferParams())
        AddPropertyName(names, buffer.nameID);
}
}

ShaderSubProgram::ShaderSubProgram(int programType, const ShaderKeywordSet& keywords, const void* code, size_t codeSize,
                                   ShaderPropertyIDSet* passProperties)
    : m_GpuProgram(nullptr), m_Parameters(nullptr), m_ChannelBindings(), m_HasChannelBindings(false),
      m_Keywords(keywords), m_ProgramType(programType), m_Code(kMemShader), m_DebugName(GetCurrentShaderName()),
      m_PassProperties(passProperties)
{
    m_ChannelBindings.Reset();
    if (codeSize != 0)
        m_Code.assign(static_cast<const UInt8*>(code), static_cast<const UInt8*>(code) + codeSize);
}

ShaderSubProgram::~ShaderSubProgram()
{
    // The device program can only be given back while a device exists; the parameters are freed
    // either way.
    if (m_GpuProgram != nullptr)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->DestroyGpuProgram(m_GpuProgram);
    }
    ORVEX_DELETE(m_Parameters, kMemGfxDevice);
}

bool ShaderSubProgram::HasUsableDeviceProgram() const
{
    return m_GpuProgram != nullptr && m_GpuProgram->IsSupported();
}

void ShaderSubProgram::SetParameters(GpuProgramParameters* parameters)
{
    // Setting the same layout again must not free it, or m_Parameters would dangle.
    if (parameters == m_Parameters)
        return;
    ORVEX_DELETE(m_Parameters, kMemGfxDevice);
    m_Parameters = parameters;
}

void ShaderSubProgram::SetChannelBindings(const VertexInputBindings& bindings)
{
    m_ChannelBindings = bindings;
    m_HasChannelBindings = true;
}

// Returns early once a program exists, even an unsupported one, so creation is not repeated for
// it.
void ShaderSubProgram::EnsureDeviceProgram()
{
    if (m_GpuProgram != nullptr)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    GpuProgramOutput output;
    output.m_ShaderName = m_DebugName;
    // The layout and bindings of the sub-program data are where the device program starts.
    output.m_Parameters = m_Parameters;
    // The layout now belongs to the output alone; whatever the output holds after creation is
    // taken back below.
    m_Parameters = nullptr;
    if (m_HasChannelBindings)
        output.GetChannelBindings() = m_ChannelBindings;
    m_GpuProgram =
        device->CreateGpuProgram(m_ProgramType, reinterpret_cast<const char*>(m_Code.data()), m_Code.size(), output);
    // The name must be passed on here, before m_DebugName is cleared further down.
    if (m_GpuProgram != nullptr && m_GpuProgram->IsSupported())
        device->SetGpuProgramName(m_GpuProgram, m_DebugName.c_str());
    if (output.m_Parameters != nullptr)
    {
        ORVEX_DELETE(m_Parameters, kMemGfxDevice);
        m_Parameters = output.m_Parameters;
        output.m_Parameters = nullptr;
        if (m_PassProperties != nullptr)
            ShaderProgramDetail::CollectParameterNames(*m_Parameters, *m_PassProperties);
    }
    if (output.m_ChannelBindings != nullptr)
    {
        m_ChannelBindings = *output.m_ChannelBindings;
        m_HasChannelBindings = true;
    }
    // When creation gave no program, the code and name are kept, so a later call can try again.
    if (m_GpuProgram != nullptr)
    {
        m_Code.clear_dealloc();
        m_DebugName.clear();
        m_DebugName.shrink_to_fit();
    }
}

namespace Fragmatic
{
void DestroySubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DestroySubProgram(subProgram);
    ORVEX_DELETE(subProgram, kMemShader);
}

Program::Program(int expectedVariantCount, int stage)
    : m_RefCount(1), m_Variants(kMemShader), m_VariantKeywords(kMemShader), m_Cache(32), m_Stage(stage),
      m_Excluded(kMemShader), m_Loaded(false), m_HasShadowVariants(false)
{
    if (expectedVariantCount > 0)
    {
        m_Variants.reserve(static_cast<size_t>(expectedVariantCount));
        m_VariantKeywords.reserve(static_cast<size_t>(expectedVariantCount));
    }
}

Program::~Program()
{
    for (SubProgram* variant : m_Variants)
        DestroySubProgram(variant);
}

void Program::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ORVEX_DELETE(this, kMemShader);
}

void Program::AddVariant(SubProgram* variant)
{
    // Set even for a null or rejected variant: IsLoaded then answers true while IsUsable can still
    // be false.
    m_Loaded = true;
    if (variant == nullptr)
        return;
    // A variant without a device program is accepted untested; GetVariant finds out on first use
    // whether it runs.
    if (variant->GetGpuProgram() != nullptr && !variant->HasUsableDeviceProgram())
    {
        AddExcludedSet(variant->GetKeywords());
        DestroySubProgram(variant);
        return;
    }
    m_Variants.push_back(variant);
    m_VariantKeywords.push_back(variant->GetKeywords());
    // The new variant may score higher than a cached choice, or fit where null was cached.
    m_Cache.clear();
}

// Adding and removing variants leave the flag as it was, so call this after such changes.
void Program::UpdateShadowFlag()
{
    m_HasShadowVariants = false;
    for (const ShaderKeywordSet& keywords : m_VariantKeywords)
    {
        if ((keywords.GetWord(0) & kShadowReceiverKeywordMask) != 0)
            m_HasShadowVariants = true;
    }
}

void Program::AddExcludedSet(const ShaderKeywordSet& keywords)
{
    if (ShaderProgramDetail::IsExcluded(keywords, m_Excluded))
        return;
    m_Excluded.push_back(keywords);
    // A cached choice may be a variant of the excluded keywords: choices are made again, so that
    // an excluded variant is never handed out (and never handed out after it is removed).
    m_Cache.clear();
}

void Program::RemoveVariantsIn(const dynamic_array<ShaderKeywordSet>& sets)
{
    // Cached pointers may refer to variants about to be destroyed.
    m_Cache.clear();
    for (const ShaderKeywordSet& set : sets)
    {
        for (size_t i = 0; i < m_Variants.size();)
        {
            if (m_VariantKeywords[i] != set)
            {
                ++i;
                continue;
            }
            DestroySubProgram(m_Variants[i]);
            // The last entry fills the gap in both arrays, which must stay parallel, and i stays
            // put so that the moved entry is tested too. This changes the order, and with it who
            // wins ties: removing A from A, B, C leaves C, B.
            m_Variants[i] = m_Variants.back();
            m_VariantKeywords[i] = m_VariantKeywords.back();
            m_Variants.pop_back();
            m_VariantKeywords.pop_back();
        }
    }
}

int Program::FindBestVariant(const ShaderKeywordSet& requested, const dynamic_array<ShaderKeywordSet>& excluded) const
{
    int best = -1;
    // Starting at INT_MIN lets a negative score win, so a variant needing unrequested keywords is
    // still chosen when nothing better is left.
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_VariantKeywords.size(); ++i)
    {
        if (ShaderProgramDetail::IsExcluded(m_VariantKeywords[i], excluded))
            continue;
        const int score = ShaderProgramDetail::ScoreVariant(m_VariantKeywords[i], requested);
        // Strictly greater, so the earlier variant keeps a tie.
        if (score > bestScore)
        {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

SubProgram* Program::GetVariant(const ShaderKeywordSet& requested, ShaderKeywordSet& actual, int& status)
{
    status = kVariantFound;
    actual = requested;
    // The status stays kVariantFound although there is no variant, so callers must test the
    // pointer as well.
    if (m_Variants.empty())
        return nullptr;
    auto cached = m_Cache.find(requested);
    if (cached != m_Cache.end())
    {
        // A cached null records that no variant fitted; actual then stays equal to the request.
        if (cached->second != nullptr)
            actual = cached->second->GetKeywords();
        return cached->second;
    }
    SubProgram* variant = nullptr;
    const int index = FindBestVariant(requested, m_Excluded);
    if (index != -1)
    {
        variant = m_Variants[index];
        actual = variant->GetKeywords();
        variant->EnsureDeviceProgram();
        if (!variant->HasUsableDeviceProgram())
        {
            // Once its own keywords are excluded, the failed variant is skipped and the same
            // request falls to the next best one. When both sets are equal, the second call adds
            // nothing.
            AddExcludedSet(requested);
            AddExcludedSet(actual);
            status = kVariantFailed;
            m_Loaded = true;
            return variant;
        }
    }
    // Null is stored too, which saves scoring again for a request nothing fits.
    m_Cache.emplace(requested, variant);
    return variant;
}
}
