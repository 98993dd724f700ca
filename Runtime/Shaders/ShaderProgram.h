#pragma once
// The compiled programs of one pass stage. A stage is compiled ahead of time into variants, one
// per combination of keywords; at draw time the variant that best fits the enabled keywords is
// chosen, its device program made on first use, and variants the device turns out not to run are
// excluded for good.
//
// Choosing: a variant compiled for keywords V scores popcount(V & R) - 16 * popcount(V & ~R) for
// the requested keywords R; the highest score wins and the earlier variant wins ties. A keyword
// the variant needs but the request lacks thus costs sixteen matches. Choices are cached per
// requested set.
//
//   Fragmatic::Program* vertex = ORVEX_NEW(Fragmatic::Program, kMemShader)(2, kShaderVertex);
//   vertex->AddVariant(ORVEX_NEW(ShaderSubProgram, kMemShader)(type, keywords, code, size, &readIDs));
//   ShaderSubProgram* chosen = vertex->GetVariant(requested, actual, status);

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <atomic>
#include <set>
#include <string>
#include <unordered_map>

class GpuProgram;
class GpuProgramParameters;

// The property ids a pass reads, sorted.
typedef std::set<int> ShaderPropertyIDSet;

// One keyword variant of a stage: its compiled code until the device program is made from it,
// then the device program with its parameter layout and vertex channel bindings. Allocated under
// kMemShader; Fragmatic::DestroySubProgram destroys it.
class ShaderSubProgram
{
public:
    // The debug name is the current shader's name. passProperties (may be null) is the owning
    // pass's set of read property ids: the program's own parameters join it once it exists.
    ShaderSubProgram(int programType, const ShaderKeywordSet& keywords, const void* code, size_t codeSize,
                     ShaderPropertyIDSet* passProperties);
    ~ShaderSubProgram();
    ShaderSubProgram(const ShaderSubProgram&) = delete;
    ShaderSubProgram& operator=(const ShaderSubProgram&) = delete;

    // The parameter layout and vertex channel bindings the sub-program data gives (takes the
    // layout over). The device program starts from them and adds what it finds itself.
    void SetParameters(GpuProgramParameters* parameters);
    void SetChannelBindings(const VertexInputBindings& bindings);

    // Asks the current device for the program when there is none yet; once one exists the code
    // and the debug name are let go of. Without a device nothing happens.
    void EnsureDeviceProgram();
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    // A device program exists and the device runs it.
    bool HasUsableDeviceProgram() const;

    // Null until the device program reported parameters.
    GpuProgramParameters* GetParameters() const { return m_Parameters; }
    // Hands the parameters (allocated under kMemGfxDevice) to the caller, which frees them: a
    // device that still reads them after the sub-program is gone frees them when it is done.
    GpuProgramParameters* ReleaseParameters()
    {
        GpuProgramParameters* parameters = m_Parameters;
        m_Parameters = nullptr;
        return parameters;
    }
    // Null until the device program reported channel bindings.
    const VertexInputBindings* GetChannelBindings() const
    {
        return m_HasChannelBindings ? &m_ChannelBindings : nullptr;
    }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int GetProgramType() const { return m_ProgramType; }
    size_t GetCodeSize() const { return m_Code.size(); }
    const std::string& GetDebugName() const { return m_DebugName; }

private:
    GpuProgram* m_GpuProgram;
    GpuProgramParameters* m_Parameters;
    VertexInputBindings m_ChannelBindings;
    bool m_HasChannelBindings;
    ShaderKeywordSet m_Keywords;
    int m_ProgramType;
    dynamic_array<UInt8> m_Code;
    std::string m_DebugName;
    ShaderPropertyIDSet* m_PassProperties;
};

namespace Fragmatic
{
typedef ShaderSubProgram SubProgram;

// The device hears of the variant first (GfxDevice::DestroySubProgram), then the variant goes
// with its device program.
void DestroySubProgram(SubProgram* subProgram);

// What GetVariant reports besides the variant.
enum VariantStatus
{
    kVariantFound = 0,
    // The chosen variant's device program could not be made or does not run: the requested and
    // the variant's keywords are now excluded; choose again.
    kVariantFailed = 2,
};

// All variants of one stage of one pass; shared by reference (passes taken by other shaders keep
// their programs), allocated under kMemShader.
class Program
{
public:
    // Room for the expected number of variants; stage is a ShaderType (1 vertex to 5 domain).
    Program(int expectedVariantCount, int stage);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last destroys the program and its variants.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    int GetStage() const { return m_Stage; }
    // Takes the variant over. One whose device program already exists but does not run is not
    // kept: its keywords are excluded and it is destroyed.
    void AddVariant(SubProgram* variant);
    // Variants were added and at least one is left.
    bool IsUsable() const { return m_Loaded && !m_Variants.empty(); }
    bool IsLoaded() const { return m_Loaded; }
    int GetVariantCount() const { return static_cast<int>(m_Variants.size()); }
    SubProgram* GetVariantAt(int index) const { return m_Variants[index]; }

    // Whether some variant receives shadows (SHADOWS_DEPTH, SHADOWS_SCREEN or SHADOWS_CUBE), as
    // last computed by UpdateShadowFlag.
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    void UpdateShadowFlag();

    // Keyword sets known to fail on this device: never chosen again.
    const dynamic_array<ShaderKeywordSet>& GetExcludedSets() const { return m_Excluded; }
    void AddExcludedSet(const ShaderKeywordSet& keywords);
    // Destroys every variant whose keywords equal a listed set.
    void RemoveVariantsIn(const dynamic_array<ShaderKeywordSet>& sets);

    // The index of the best variant for the request, skipping variants whose keywords equal an
    // excluded set; -1 when none is left.
    int FindBestVariant(const ShaderKeywordSet& requested, const dynamic_array<ShaderKeywordSet>& excluded) const;
    // The variant for the request with its device program made (null when none fits), and in
    // actual the keywords it was compiled for. On kVariantFailed the failed variant is returned
    // and nothing is cached.
    SubProgram* GetVariant(const ShaderKeywordSet& requested, ShaderKeywordSet& actual, int& status);

private:
    template<typename T>
    friend void orvex_memory_detail::DeleteObject(T*, MemoryLabel);
    ~Program();

    std::atomic<int> m_RefCount;
    dynamic_array<SubProgram*> m_Variants;
    dynamic_array<ShaderKeywordSet> m_VariantKeywords;
    std::unordered_map<ShaderKeywordSet, SubProgram*, ShaderKeywordSetHash> m_Cache;
    int m_Stage;
    dynamic_array<ShaderKeywordSet> m_Excluded;
    bool m_Loaded;
    bool m_HasShadowVariants;
};
}
