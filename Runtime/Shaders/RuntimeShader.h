#pragma once
// A shader as the renderer uses it: an ordered list of sub-shaders, each an ordered list of
// reference-counted passes, with the shader's default property values, its fallback and the
// shaders it depends on. The front end builds it from shader text (adding sub-shaders and passes,
// filling tags, states and programs, then SetFallback and ResolveDependencies); the shader asset
// runs UpdateSubShaderSelection after every build and RemoveUnsupportedSubShaders when draws
// report failing programs.
//
// The analysis picks, per rendering path, the first usable sub-shader with passes for that path,
// the active sub-shader (the first usable one), the render queue and the tags the renderer reads.
// The support check removes what the device cannot run: an unsupported pass tied to a rendering
// path takes that path's other passes with it; an unsupported pass tied to none of the lit paths
// (no light mode, or a vertex-lit one) makes the whole sub-shader unusable.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <string>
#include <utility>
#include <vector>

class GfxDevice;
class ShaderPropertySheet;

namespace Fragmatic
{
class RuntimeShader;

// One pass: render state and programs, light mode, name and tags. Shared by reference between
// sub-shaders (a fallback's sub-shaders copied into another shader, passes taken by name from
// another shader); allocated under kMemShader, destroyed by the last Release. Main thread only.
class Pass
{
public:
    enum Kind
    {
        kNormalPass = 0,
        kGrabPass = 2,
    };

    Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Retain() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    PassState& GetState() { return m_State; }
    const PassState& GetState() const { return m_State; }
    Kind GetKind() const { return m_Kind; }
    void SetKind(Kind kind) { m_Kind = kind; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    ShaderTagMap& GetTags() { return m_Tags; }
    const ShaderTagMap& GetTags() const { return m_Tags; }
    // The ShaderLightMode of the "LIGHTMODE" tag, as ValidateLightMode found it.
    int GetLightMode() const { return m_LightMode; }
    bool RequiresSoftVegetation() const { return m_RequiresSoftVegetation; }
    // Property id of a named grab pass's texture, -1 for the unnamed one.
    int GetGrabTextureName() const { return m_GrabTextureName; }
    void SetGrabTextureName(int nameID) { m_GrabTextureName = nameID; }
    // The property ids the pass reads: its programs' parameters and its stencil reference.
    ShaderPropertyIDSet& GetReadProperties() { return m_ReadProperties; }
    const ShaderPropertyIDSet& GetReadProperties() const { return m_ReadProperties; }

    // Reads the light mode from the "LIGHTMODE" tag (0 without one; an unknown value logs
    // "Invalid lightMode: <value>" and gives 0) and the soft-vegetation requirement from
    // "REQUIREOPTIONS".
    void ValidateLightMode();
    // Whether the device can run the pass; a normal pass missing its vertex or fragment program
    // prints why.
    bool IsSupported() const;

private:
    template<typename T>
    friend void orvex_memory_detail::DeleteObject(T*, MemoryLabel);
    ~Pass() = default;

    PassState m_State;
    int m_LightMode;
    std::string m_Name;
    Kind m_Kind;
    int m_RefCount;
    bool m_RequiresSoftVegetation;
    ShaderTagMap m_Tags;
    int m_GrabTextureName;
    ShaderPropertyIDSet m_ReadProperties;
};

// An ordered list of passes with tags and a level of detail, and what the analysis found out
// about them. Owned by its runtime shader; allocated under kMemShader.
class SubShader
{
public:
    // The most passes a sub-shader may have: the forward loop orders an object's passes by an
    // 8-bit index, so a pass past this one would be drawn out of its order.
    static constexpr int kMaxPassCount = 256;

    SubShader();
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A new sub-shader sharing the other's passes (one more reference each), with its tags, level
    // of detail, shadow-casting flag and shadow-caster pass; the rest is left for the analysis.
    static SubShader* CreateCopy(const SubShader& other);

    // Takes over the caller's reference.
    void AddPass(Pass* pass);
    int GetPassCount() const { return static_cast<int>(m_Passes.size()); }
    Pass* GetPass(int index) const { return m_Passes[index]; }
    // Appends every pass of the name, taking a reference on each.
    void CollectPassesNamed(const std::string& name, std::vector<Pass*>& outPasses) const;

    ShaderTagMap& GetTags() { return m_Tags; }
    const ShaderTagMap& GetTags() const { return m_Tags; }
    int GetLOD() const { return m_LOD; }
    void SetLOD(int lod) { m_LOD = lod; }

    // Bits 0 to 4: the rendering paths the sub-shader has passes for.
    int GetPathMask() const { return m_PathMask; }
    bool HasForwardAddPass() const { return m_HasForwardAddPass; }
    bool ForwardAddReceivesShadows() const { return m_ForwardAddReceivesShadows; }
    // Some pass is of a lit light mode (vertex lit, forward or light prepass).
    bool IsLit() const { return m_Lit; }
    bool CastsShadows() const { return m_CastsShadows; }
    int GetShadowCasterPass() const { return m_ShadowCasterPass; }
    // From the sub-shader's own "QUEUE" tag, -1 without one.
    int GetQueue() const { return m_Queue; }

    void ComputePassInfo();
    // Removes the passes the device cannot run; false when the sub-shader is unusable (also when
    // it has more than kMaxPassCount passes).
    bool IsSupported();

private:
    void RemovePassAt(int index);
    int FindShadowCasterPass() const;

    dynamic_array<Pass*> m_Passes;
    ShaderTagMap m_Tags;
    int m_LOD;
    int m_PathMask;
    bool m_HasForwardAddPass;
    bool m_ForwardAddReceivesShadows;
    bool m_Lit;
    bool m_CastsShadows;
    int m_ShadowCasterPass;
    int m_Queue;
};

// How a runtime shader reaches the shaders it names: the shader asset layer finds them by name
// (parsing them first) and, unless the shader is baked, records them as dependencies.
class ShaderResolver
{
public:
    virtual ~ShaderResolver() = default;
    // False when no shader has the name; otherwise its runtime shader, null when it has none.
    virtual bool FindShader(const std::string& name, RuntimeShader*& outShader) = 0;
};

enum DisableBatchingMode
{
    kDisableBatchingNever = 0,
    kDisableBatchingAlways = 1,        // "DisableBatching" = "true"
    kDisableBatchingWhenLODFading = 2, // "DisableBatching" = "LodFading"
};

class RuntimeShader
{
public:
    typedef std::pair<std::string, std::string> Dependency; // {dependency name, shader name}

    RuntimeShader();
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Takes ownership.
    void AddSubShader(SubShader* subShader);
    int GetSubShaderCount() const { return static_cast<int>(m_SubShaders.size()); }
    SubShader& GetSubShader(int index) { return *m_SubShaders[index]; }
    const SubShader& GetSubShader(int index) const { return *m_SubShaders[index]; }

    // The sub-shader for a rendering path (0 to 4), -1 when none.
    int GetPathSubShader(int path) const { return path >= 0 && path < kRenderPathCount ? m_PathSubShader[path] : -1; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    int GetRenderQueue() const { return m_RenderQueue; }
    // -1: the global maximum.
    int GetMaximumLOD() const { return m_MaximumLOD; }
    void SetMaximumLOD(int lod) { m_MaximumLOD = lod; }
    bool IgnoresProjector() const { return m_IgnoreProjector; }
    int GetDisableBatchingMode() const { return m_DisableBatching; }
    bool IsLit() const { return m_Lit; }
    // The property ids that any pass's render state takes from properties.
    dynamic_array<int>& GetReferencedPropertyIDs() { return m_ReferencedPropertyIDs; }
    const dynamic_array<int>& GetReferencedPropertyIDs() const { return m_ReferencedPropertyIDs; }
    // The default values of the shader's properties (label "Shader"); materials may keep a
    // reference.
    ShaderPropertySheet& GetDefaultProperties() { return *m_DefaultProperties; }
    const ShaderPropertySheet& GetDefaultProperties() const { return *m_DefaultProperties; }
    const std::string& GetFallbackName() const { return m_FallbackName; }
    std::vector<Dependency>& GetDependencies() { return m_Dependencies; }
    const std::vector<Dependency>& GetDependencies() const { return m_Dependencies; }

    // The analysis after a build: per sub-shader pass information, the usable sub-shaders (with
    // passes, within the maximum level of detail), the active one, the sub-shader per rendering
    // path, the render queue and the active sub-shader's projector and batching tags. It reads the
    // passes' light modes as the support check (ResolveDependencies) validated them.
    void UpdateSubShaderSelection();
    // With activeOnly the active sub-shader's value of the tag, otherwise the first sub-shader's
    // that has the tag; kShaderTagNone when none.
    ShaderTagID GetTagValue(ShaderTagID tag, bool activeOnly) const;
    // The sub-shader's own queue, else the shader's.
    int GetSubShaderQueue(int index) const;

    // Appends copies of the fallback's sub-shaders (which already include its own fallbacks).
    void SetFallback(const std::string& fallbackName, ShaderResolver& resolver);
    // Loads every dependency, removes unsupported sub-shaders and gathers the property ids the
    // passes' render states read.
    void ResolveDependencies(ShaderResolver& resolver);
    // From the last sub-shader to the first, destroys those the device cannot run.
    void RemoveUnsupportedSubShaders();
    // The device states of the key for every pass of every sub-shader.
    void EnsureDeviceStates(GfxDevice& device, UInt32 key, const ShaderPropertySheet* sheet,
                            const ShaderPropertySheet* globalSheet);

private:
    std::vector<SubShader*> m_SubShaders;
    int m_PathSubShader[kRenderPathCount];
    int m_ActiveSubShader;
    int m_RenderQueue;
    int m_MaximumLOD;
    bool m_IgnoreProjector;
    int m_DisableBatching;
    bool m_Lit;
    dynamic_array<int> m_ReferencedPropertyIDs;
    ShaderPropertySheet* m_DefaultProperties;
    std::string m_FallbackName;
    std::vector<Dependency> m_Dependencies;
};

// The maximum level of detail of shaders that use the global one; unlimited at start.
void SetGlobalMaximumShaderLOD(int lod);
int GetGlobalMaximumShaderLOD();

// The shader every pass falls back to when its own programs cannot draw; installed by the shader
// asset layer when the error shader loads (null before).
void SetErrorRuntimeShader(const RuntimeShader* shader);
const RuntimeShader* GetErrorRuntimeShader();
}
