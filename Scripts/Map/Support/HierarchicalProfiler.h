#pragma once
// Times named, nested sections of code and reports each section's share of its parent's time,
// its call count and its accumulated time, one indented line per section:
//
//   HierarchicalProfiler::Begin(u"Frame"); HierarchicalProfiler::Begin(u"Layers");
//   HierarchicalProfiler::End(u"Layers"); HierarchicalProfiler::End(u"Frame");
//   Debug::Log(HierarchicalProfiler::Report());
//
// The tree of sections lives for the whole run (Reset clears the counters only). It serves the
// main thread alone.

#include "Platform/Kestro/List.h"
#include "Platform/Kestro/String.h"

#include <cstdint>
#include <string_view>

namespace OrvexSlippyMap
{
struct ProfilerNode : Kestro::Object
{
    Kestro::String* m_Name;
    // The stopwatch of the current entry, in steady-clock ticks of 100 ns.
    bool m_Running;
    std::int64_t m_StartTicks;
    std::int64_t m_StopwatchTicks;
    // Accumulated time in ticks of 100 ns.
    std::int64_t m_ElapsedTicks;
    // Child sections in the order of their first use.
    Kestro::ListRef<ProfilerNode*> m_Children;
    ProfilerNode* m_Parent;
    std::int32_t m_CallCount;

    static ProfilerNode* New(Kestro::String* name, ProfilerNode* parent);
    ProfilerNode* FindChild(std::u16string_view name);

    void StopwatchRestart();
    void StopwatchStop();
    void StopwatchReset();
};

struct HierarchicalProfiler : Kestro::Object
{
    static ProfilerNode* s_Root;
    static ProfilerNode* s_Current;

    static void Begin(Kestro::String* name);
    // InvalidOperationException, changing nothing, when the name is not the current section's.
    static void End(Kestro::String* name);
    static Kestro::String* Report();
    static void Reset();

    static void Begin(std::u16string_view name) { Begin(Kestro::String::NewUTF16(name)); }
    static void End(std::u16string_view name) { End(Kestro::String::NewUTF16(name)); }
    // The root section, made on first use.
    static ProfilerNode* Root();
};
} // namespace OrvexSlippyMap
