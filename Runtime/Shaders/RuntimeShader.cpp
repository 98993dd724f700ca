/*
 * Implements passes, sub-shaders and the runtime shader that owns them, from construction to
 * choosing what to draw with. Fallback sub-shaders are appended first, then ResolveDependencies
 * prunes what the device cannot run and gathers property ids, and UpdateSubShaderSelection picks a
 * sub-shader per rendering path. The support check also validates the passes' light modes, which
 * the later analysis reads, so that order matters. Passes are reference counted and may sit in
 * several sub-shaders at once, while a sub-shader has a single owner. The level-of-detail limit
 * and the error shader are shared by all shaders.
 */
#include "Runtime/Shaders/RuntimeShader.h"

#include "Runtime/Core/Kernel/AsciiCase.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderMessages.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <climits>

namespace RuntimeShaderDetail
{
// INT_MAX lets every level of detail through. Changing the limit selects nothing by itself: a
// shader sees the new value at its next UpdateSubShaderSelection.
int s_GlobalMaximumLOD = INT_MAX;
// A plain pointer that owns nothing; replacing it neither retains nor destroys a shader.
const Fragmatic::RuntimeShader* s_ErrorShader = nullptr;

bool IsVertexLitLightModeTag(ShaderTagID value)
{
    return value == kShaderTagVertex || value == kShaderTagVertexLM || value == kShaderTagVertexLMRGBM;
}

// The queue of a "QUEUE" value; an undefined one is reported and leaves the queue alone.
void ParseQueueTag(ShaderTagID value, int& queue)
{
    const char* text = ShaderTagIDToString(value);
    if (!ParseRenderQueue(text, queue))
        ErrorString(std::string("Undefined Queue: '") + text + "'");
}
}

namespace Fragmatic
{
void SetGlobalMaximumShaderLOD(int lod)
{
    RuntimeShaderDetail::s_GlobalMaximumLOD = lod;
}

int GetGlobalMaximumShaderLOD()
{
    return RuntimeShaderDetail::s_GlobalMaximumLOD;
}

void SetErrorRuntimeShader(const RuntimeShader* shader)
{
    RuntimeShaderDetail::s_ErrorShader = shader;
}

const RuntimeShader* GetErrorRuntimeShader()
{
    return RuntimeShaderDetail::s_ErrorShader;
}

// --- Pass ----------------------------------------------------------------------------------------

Pass::Pass()
    : m_LightMode(kLightModeAlways), m_Kind(kNormalPass), m_RefCount(1), m_RequiresSoftVegetation(false),
      m_GrabTextureName(-1)
{
}

// The count starts at 1 for the creator, whose reference AddPass takes over. The last call
// destroys the object, so a caller must not touch the pass after giving up its reference. The
// count is a plain integer, hence the main-thread rule.
void Pass::Release()
{
    if (--m_RefCount == 0)
        ORVEX_DELETE(this, kMemShader);
}

// Both results are reset before the tags are read, so running this again after a tag change leaves
// nothing stale.
void Pass::ValidateLightMode()
{
    m_LightMode = kLightModeAlways;
    const ShaderTagID lightMode = FindTagValue(m_Tags, kShaderTagLightMode);
    if (lightMode != kShaderTagNone)
    {
        const char* value = ShaderTagIDToString(lightMode);
        const int mode = FindLightMode(value);
        if (mode < 0)
            ErrorString(std::string("Invalid lightMode: ") + value);
        else
            m_LightMode = mode;
    }
    m_RequiresSoftVegetation = false;
    const ShaderTagID options = FindTagValue(m_Tags, kShaderTagRequireOptions);
    if (options != kShaderTagNone)
    {
        std::string upper = ShaderTagIDToString(options);
        // The value is upper-cased and searched for the option anywhere inside it, so case does
        // not matter and other options may stand beside it.
        for (char& c : upper)
            c = ToUpperASCII(c);
        m_RequiresSoftVegetation = upper.find("SOFTVEGETATION") != std::string::npos;
    }
}

// Grab passes are decided by device capabilities alone, as they need no programs. A normal pass
// needs both programs, no recorded program failure and a supported blend state. A failure recorded
// later can turn a supported pass into an unsupported one, which is why the check may be repeated.
bool Pass::IsSupported() const
{
    if (m_Kind == kGrabPass)
    {
        // The capability record keeps the non-power-of-two render-texture level beside the
        // texture one.
        const GraphicsCaps& caps = GetGraphicsCaps();
        return caps.hasRenderToTexture && caps.npotSupportCopy >= 1;
    }
    if (m_State.GetProgram(kShaderVertex) == nullptr)
    {
        PrintShaderWarning("Unsupported: '%s' - Pass '%s' has no vertex shader\n", GetCurrentShaderName(),
                           m_Name.c_str());
        return false;
    }
    if (m_State.GetProgram(kShaderFragment) == nullptr)
    {
        PrintShaderWarning("Unsupported: '%s' - Pass '%s' has no fragment shader\n", GetCurrentShaderName(),
                           m_Name.c_str());
        return false;
    }
    return !m_State.HasProgramFailure() && m_State.IsBlendSupported();
}

// --- SubShader -----------------------------------------------------------------------------------

SubShader::SubShader()
    : m_Passes(kMemShader), m_LOD(0), m_PathMask(0), m_HasForwardAddPass(false), m_ForwardAddReceivesShadows(false),
      m_Lit(false), m_CastsShadows(true), m_ShadowCasterPass(-1), m_Queue(-1)
{
}

// Gives back one reference per pass. A pass shared with a copy of this sub-shader lives on until
// the copy lets go too.
SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// The passes are shared, not duplicated, so a change to a pass shows in both sub-shaders. Path
// mask, lit flag and queue keep their constructor values until ComputePassInfo runs on the copy.
SubShader* SubShader::CreateCopy(const SubShader& other)
{
    SubShader* copy = ORVEX_NEW(SubShader, kMemShader)();
    for (Pass* pass : other.m_Passes)
    {
        // The copy's destructor releases each of its passes, so each one needs a reference of its
        // own.
        pass->Retain();
        copy->m_Passes.push_back(pass);
    }
    copy->m_Tags = other.m_Tags;
    copy->m_LOD = other.m_LOD;
    copy->m_CastsShadows = other.m_CastsShadows;
    // The index stays valid because the passes are copied in the same order. IsSupported consults
    // it before the copy has been analysed.
    copy->m_ShadowCasterPass = other.m_ShadowCasterPass;
    return copy;
}

void SubShader::AddPass(Pass* pass)
{
    if (pass != nullptr)
        m_Passes.push_back(pass);
}

// Names are compared exactly, including case. Matches are appended in pass order after whatever
// the list already holds, and the caller must release each of them.
void SubShader::CollectPassesNamed(const std::string& name, std::vector<Pass*>& outPasses) const
{
    for (Pass* pass : m_Passes)
    {
        if (pass->GetName() == name)
        {
            pass->Retain();
            outPasses.push_back(pass);
        }
    }
}

// Later passes move down by one. A caller that is looping must stay at the same index, and a
// stored pass index has to be looked up again.
void SubShader::RemovePassAt(int index)
{
    m_Passes[index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
}

int SubShader::FindShadowCasterPass() const
{
    for (int i = 0; i < GetPassCount(); ++i)
    {
        // Tag values compare ignoring case: "ShadowCaster" is the built-in id.
        if (FindTagValue(m_Passes[i]->GetTags(), kShaderTagLightMode) == kShaderTagShadowCaster)
            return i;
    }
    return -1;
}

// Starts from cleared values, so it can be repeated after passes were removed. It reads light
// modes as ValidateLightMode left them and does not parse those tags itself.
void SubShader::ComputePassInfo()
{
    m_PathMask = 0;
    m_HasForwardAddPass = false;
    m_ForwardAddReceivesShadows = false;
    m_Lit = false;
    bool sawAlwaysPass = false;
    const int kLitPaths = (1 << kRenderPathVertexLit) | (1 << kRenderPathForward) | (1 << kRenderPathPrepass);
    for (const Pass* pass : m_Passes)
    {
        const int mode = pass->GetLightMode();
        // The range test relies on the path-bound light modes lying next to each other in the
        // enumeration; deferred lies apart and is tested separately.
        if ((mode >= kLightModeVertex && mode <= kLightModePrepassFinal) || mode == kLightModeDeferred)
        {
            m_PathMask |= 1 << GetRenderingPathOfLightMode(mode);
            if ((m_PathMask & kLitPaths) != 0)
                m_Lit = true;
        }
        // Only noted here, since a pass bound to a path takes precedence wherever it stands in the
        // list. An untagged pass beside a forward one leaves just the forward bit set.
        if (mode == kLightModeAlways)
            sawAlwaysPass = true;
        if (mode == kLightModeForwardAdd)
        {
            m_HasForwardAddPass = true;
            // Either shadow variants in the programs or the mere presence of the tag counts; the
            // tag's value is not looked at.
            if (pass->GetState().HasShadowVariants() ||
                FindTagValue(pass->GetTags(), kShaderTagShadowSupport) != kShaderTagNone)
                m_ForwardAddReceivesShadows = true;
        }
    }
    // Passes for no particular path serve vertex lit and forward rendering.
    if (m_PathMask == 0 && sawAlwaysPass)
        m_PathMask = (1 << kRenderPathVertexLit) | (1 << kRenderPathForward);
    m_ShadowCasterPass = FindShadowCasterPass();
    m_CastsShadows = FindTagValue(m_Tags, kShaderTagForceNoShadowCasting) != kShaderTagTrue;
    // Stays -1 when the tag is missing or names an undefined queue; GetSubShaderQueue then answers
    // with the shader's queue.
    m_Queue = -1;
    const ShaderTagID queue = FindTagValue(m_Tags, kShaderTagQueue);
    if (queue != kShaderTagNone)
        RuntimeShaderDetail::ParseQueueTag(queue, m_Queue);
}

// Works in two rounds. The first removes unsupported passes and notes their paths, the second
// removes the remaining passes of those paths. One round would not do, because a supported pass
// may come before the unsupported one that rules out its path.
bool SubShader::IsSupported()
{
    // Exactly 256 passes are still accepted, 257 are not.
    if (GetPassCount() > kMaxPassCount)
        return false;
    // One slot more than the highest path index, so kRenderPathNone can be used as an index too.
    bool removedPaths[kRenderPathNone + 1] = {};
    bool removedAny = false;
    // The index advances only past a pass that is kept. After removing pass 1 of three, the former
    // pass 2 stands at index 1 and is checked next.
    for (int i = 0; i < GetPassCount();)
    {
        Pass* pass = m_Passes[i];
        // Must come before the path lookups below, which read the validated mode.
        pass->ValidateLightMode();
        if (pass->IsSupported())
        {
            ++i;
            continue;
        }
        // Reads the tag rather than the mode, because a missing tag and an unknown value both give
        // kLightModeAlways. Only the missing tag makes the whole sub-shader unusable here.
        const ShaderTagID lightMode = FindTagValue(pass->GetTags(), kShaderTagLightMode);
        if (lightMode == kShaderTagNone || RuntimeShaderDetail::IsVertexLitLightModeTag(lightMode))
            return false;
        removedPaths[GetRenderingPathOfLightMode(pass->GetLightMode())] = true;
        RemovePassAt(i);
        removedAny = true;
    }
    if (removedAny)
    {
        // A rendering path works with all its passes or not at all.
        for (int i = 0; i < GetPassCount();)
        {
            if (removedPaths[GetRenderingPathOfLightMode(m_Passes[i]->GetLightMode())])
                RemovePassAt(i);
            else
                ++i;
        }
        // Removals shift the passes: a shadow caster at index 2 moves to 1 once pass 0 is gone. A
        // value of -1 is left alone.
        if (m_ShadowCasterPass != -1)
            m_ShadowCasterPass = FindShadowCasterPass();
    }
    // A sub-shader that never had a pass also fails here.
    if (!m_Passes.empty())
        return true;
    PrintShaderWarning("Unsupported: '%s' - All passes removed\n", GetCurrentShaderName());
    return false;
}

// --- RuntimeShader -------------------------------------------------------------------------------

RuntimeShader::RuntimeShader()
    : m_PathSubShader{-1, -1, -1, -1, -1}, m_ActiveSubShader(0), m_RenderQueue(kGeometryRenderQueue), m_MaximumLOD(-1),
      m_IgnoreProjector(false), m_DisableBatching(kDisableBatchingNever), m_Lit(false),
      m_ReferencedPropertyIDs(kMemShader), m_DefaultProperties(ORVEX_NEW(ShaderPropertySheet, kMemShader)(kMemShader))
{
}

RuntimeShader::~RuntimeShader()
{
    // Released rather than deleted, since materials may still hold a reference to the sheet. The
    // sub-shaders belong to this object alone and are deleted.
    ThreadSharedObject::Release(m_DefaultProperties, kMemShader);
    for (SubShader* subShader : m_SubShaders)
        ORVEX_DELETE(subShader, kMemShader);
}

void RuntimeShader::AddSubShader(SubShader* subShader)
{
    if (subShader != nullptr)
        m_SubShaders.push_back(subShader);
}

void RuntimeShader::UpdateSubShaderSelection()
{
    m_Lit = false;
    for (SubShader* subShader : m_SubShaders)
    {
        // Runs for every sub-shader, before the path masks are read below. The shader counts as
        // lit if any of them is, even one beyond the level-of-detail limit.
        subShader->ComputePassInfo();
        m_Lit = m_Lit || subShader->IsLit();
    }

    // With a limit of 200, a sub-shader of level 300 is skipped and one of exactly 200 is usable.
    const int maximumLOD = m_MaximumLOD == -1 ? GetGlobalMaximumShaderLOD() : m_MaximumLOD;
    auto usable = [&](const SubShader* subShader) {
        return subShader->GetPassCount() > 0 && subShader->GetLOD() <= maximumLOD;
    };
    const int count = GetSubShaderCount();
    // Stays 0 when none is usable, so the index is valid whenever the list is not empty.
    m_ActiveSubShader = 0;
    for (int i = 0; i < count; ++i)
    {
        if (usable(m_SubShaders[i]))
        {
            m_ActiveSubShader = i;
            break;
        }
    }
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        m_PathSubShader[path] = -1;
        for (int i = 0; i < count; ++i)
        {
            if (usable(m_SubShaders[i]) && (m_SubShaders[i]->GetPathMask() & (1 << path)) != 0)
            {
                m_PathSubShader[path] = i;
                break;
            }
        }
    }
    // A path served only by a later sub-shader than an earlier path's loses it: the earlier
    // sub-shader is the better one. Vertex lit with lightmaps keeps its sub-shader.
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        if (path == kRenderPathVertexLitLightmaps)
            continue;
        for (int earlier = 0; earlier < path; ++earlier)
        {
            // The test for -1 is needed because -1 is below every real index. If path 0 uses
            // sub-shader 0 and path 1 uses sub-shader 1, path 1 is cleared. Clearing in place does
            // not change later results: the path that won has an even lower index and is still
            // there to compare with.
            if (m_PathSubShader[earlier] != -1 && m_PathSubShader[earlier] < m_PathSubShader[path])
            {
                m_PathSubShader[path] = -1;
                break;
            }
        }
    }

    // Reset before the early return, so a shader that lost all its sub-shaders does not keep old
    // tag results.
    m_RenderQueue = kGeometryRenderQueue;
    m_IgnoreProjector = false;
    m_DisableBatching = kDisableBatchingNever;
    if (m_SubShaders.empty())
        return;
    const ShaderTagMap& tags = m_SubShaders[m_ActiveSubShader]->GetTags();
    const ShaderTagID queue = FindTagValue(tags, kShaderTagQueue);
    if (queue != kShaderTagNone)
    {
        // Starts at the geometry queue, which therefore remains when the tag names an undefined
        // queue.
        int parsed = kGeometryRenderQueue;
        RuntimeShaderDetail::ParseQueueTag(queue, parsed);
        m_RenderQueue = parsed;
    }
    m_IgnoreProjector = FindTagValue(tags, kShaderTagIgnoreProjector) == kShaderTagTrue;
    const ShaderTagID batching = FindTagValue(tags, LookupShaderTagID("DisableBatching"));
    if (batching == kShaderTagTrue)
        m_DisableBatching = kDisableBatchingAlways;
    else if (batching != kShaderTagNone && batching == LookupShaderTagID("LodFading"))
        m_DisableBatching = kDisableBatchingWhenLODFading;
}

// Without activeOnly the sub-shaders are searched in list order, including those the
// level-of-detail limit rules out. The check for an empty list protects the index, which is 0 even
// then.
ShaderTagID RuntimeShader::GetTagValue(ShaderTagID tag, bool activeOnly) const
{
    if (m_SubShaders.empty())
        return kShaderTagNone;
    if (activeOnly)
        return FindTagValue(m_SubShaders[m_ActiveSubShader]->GetTags(), tag);
    for (const SubShader* subShader : m_SubShaders)
    {
        const ShaderTagID value = FindTagValue(subShader->GetTags(), tag);
        if (value != kShaderTagNone)
            return value;
    }
    return kShaderTagNone;
}

// An index out of range gets the shader's queue as well, so callers need not check it first.
int RuntimeShader::GetSubShaderQueue(int index) const
{
    if (index < 0 || index >= GetSubShaderCount() || m_SubShaders[index]->GetQueue() == -1)
        return m_RenderQueue;
    return m_SubShaders[index]->GetQueue();
}

void RuntimeShader::SetFallback(const std::string& fallbackName, ShaderResolver& resolver)
{
    if (fallbackName.empty())
        return;
    // Recorded before the lookup, so GetFallbackName reports the requested name even if the shader
    // is not found.
    m_FallbackName = fallbackName;
    RuntimeShader* fallback = nullptr;
    if (!resolver.FindShader(fallbackName, fallback))
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", GetCurrentShaderName(), fallbackName.c_str());
        return;
    }
    if (fallback == nullptr)
    {
        PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", GetCurrentShaderName(), fallbackName.c_str());
        return;
    }
    // A shader never falls back to itself (the front end refuses it); copying its own list into
    // itself would never end.
    if (fallback == this)
        return;
    // Appended behind the shader's own sub-shaders. Selection takes the first usable one, so a
    // fallback serves only where no earlier sub-shader does.
    for (int i = 0; i < fallback->GetSubShaderCount(); ++i)
        AddSubShader(SubShader::CreateCopy(fallback->GetSubShader(i)));
}

// A missing dependency is only logged and the work goes on. It has to run after SetFallback so
// that the appended sub-shaders are checked and their properties gathered too.
void RuntimeShader::ResolveDependencies(ShaderResolver& resolver)
{
    for (size_t i = 0; i < m_Dependencies.size(); ++i)
    {
        // Copied, and the size is read again each round, so the loop does not rely on the list
        // staying in place while the resolver runs.
        const Dependency dependency = m_Dependencies[i];
        RuntimeShader* shader = nullptr;
        if (!resolver.FindShader(dependency.second, shader))
        {
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", GetCurrentShaderName(),
                         dependency.first.c_str(), dependency.second.c_str());
        }
    }
    // Comes before the gathering below, so ids are taken only from passes that survive.
    RemoveUnsupportedSubShaders();
    for (SubShader* subShader : m_SubShaders)
    {
        for (int i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i)->GetState().CollectReferencedProperties(*m_DefaultProperties,
                                                                          m_ReferencedPropertyIDs);
    }
}

// Going backwards means that erasing an entry moves only those already checked. The active and
// per-path indices are not adjusted here, so UpdateSubShaderSelection has to follow before they
// are used again.
void RuntimeShader::RemoveUnsupportedSubShaders()
{
    for (int i = GetSubShaderCount() - 1; i >= 0; --i)
    {
        if (m_SubShaders[i]->IsSupported())
            continue;
        ORVEX_DELETE(m_SubShaders[i], kMemShader);
        m_SubShaders.erase(m_SubShaders.begin() + i);
    }
}
}
