/*
 * Keeps a tree of named sections and a cursor, s_Current, that points at the innermost open one.
 * Begin moves the cursor down to a child, creating it on first use, and End moves it back up after
 * adding the entry's time to the node. Sections must therefore end in the reverse order of their
 * beginning. The root's clock runs while at least one outermost section is open, which gives those
 * sections a total to be measured against. Report and Reset walk the whole tree from the root and
 * leave the cursor where it is.
 */
#include "Scripts/Map/Support/HierarchicalProfiler.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Map/MapImage.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

KESTRO_CLASS(OrvexSlippyMap::ProfilerNode, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "ProfilerNode")
{
    using OrvexSlippyMap::ProfilerNode;
    c.Field("m_Name", &ProfilerNode::m_Name);
    c.Field("m_Running", &ProfilerNode::m_Running, Kestro::kFieldPrivate);
    c.Field("m_StartTicks", &ProfilerNode::m_StartTicks, Kestro::kFieldPrivate);
    c.Field("m_StopwatchTicks", &ProfilerNode::m_StopwatchTicks, Kestro::kFieldPrivate);
    c.Field("m_ElapsedTicks", &ProfilerNode::m_ElapsedTicks);
    c.Field("m_Children", &ProfilerNode::m_Children);
    c.Field("m_Parent", &ProfilerNode::m_Parent);
    c.Field("m_CallCount", &ProfilerNode::m_CallCount);
}

KESTRO_CLASS(OrvexSlippyMap::HierarchicalProfiler, Kestro::Object, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "HierarchicalProfiler")
{
    using OrvexSlippyMap::HierarchicalProfiler;
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("s_Root", &HierarchicalProfiler::s_Root, Kestro::kFieldPrivate);
    c.StaticField("s_Current", &HierarchicalProfiler::s_Current, Kestro::kFieldPrivate);
    // The cast picks the overload that takes a string object; the header also declares one that
    // takes a view.
    c.Method<static_cast<void (*)(Kestro::String*)>(&HierarchicalProfiler::Begin)>("Begin");
    c.Method<static_cast<void (*)(Kestro::String*)>(&HierarchicalProfiler::End)>("End");
    c.Method<&HierarchicalProfiler::Report>("Report");
    c.Method<&HierarchicalProfiler::Reset>("Reset");
}

namespace OrvexSlippyMap
{
ProfilerNode* HierarchicalProfiler::s_Root;
ProfilerNode* HierarchicalProfiler::s_Current;

namespace
{
// A steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so only differences between two readings mean anything.
std::int64_t ProfilerNowTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Writes the node's line, then its children in the order of first use, each level two spaces
// further in.
void ProfilerAppendReport(std::string& out, ProfilerNode* node, const std::string& indent)
{
    constexpr std::int64_t kTicksPerMillisecond = 10000;
    // The root has no parent to compare with and stands for the whole.
    double share = 100.0;
    if (node->m_Parent != nullptr)
    {
        const std::int64_t parentTicks = node->m_Parent->m_ElapsedTicks;
        // Halves go to the even neighbour (the default rounding mode).
        share =
            parentTicks == 0
                ? 0.0
                : std::nearbyint(static_cast<double>(node->m_ElapsedTicks) / static_cast<double>(parentTicks) * 100.0);
    }
    // Example: 12345670000 ticks are 1234567 ms, which gives 20 minutes, 34 seconds and 56
    // hundredths, printed as 00:20:34.56. The hundredths are cut off, not rounded.
    const std::int64_t milliseconds = node->m_ElapsedTicks / kTicksPerMillisecond;
    const long long hours = milliseconds / 3600000 % 24;
    const long long minutes = milliseconds / 60000 % 60;
    const long long seconds = milliseconds / 1000 % 60;
    const long long hundredths = milliseconds % 1000 / 10;
    const std::string name = node->m_Name != nullptr ? node->m_Name->ToUTF8() : std::string();
    char line[160];
    // The name is appended separately, so a long one cannot be cut short by the fixed buffer.
    std::snprintf(line, sizeof(line), "%3.0f%% %6dx ", share, static_cast<int>(node->m_CallCount));
    out += indent;
    out += line;
    out += name;
    std::snprintf(line, sizeof(line), " %02lld:%02lld:%02lld.%02lld\n", hours, minutes, seconds, hundredths);
    out += line;
    const std::string childIndent = indent + "  ";
    for (ProfilerNode* child : node->m_Children)
        ProfilerAppendReport(out, child, childIndent);
}

// Clears this node and everything below it without removing nodes, so the tree's shape and
// s_Current stay valid. A section that is open at that moment can still be ended, and that entry
// adds no time.
void ProfilerResetNode(ProfilerNode* node)
{
    node->m_CallCount = 0;
    node->StopwatchReset();
    node->m_ElapsedTicks = 0;
    for (ProfilerNode* child : node->m_Children)
        ProfilerResetNode(child);
}
} // namespace

ProfilerNode* ProfilerNode::New(Kestro::String* name, ProfilerNode* parent)
{
    auto* node = static_cast<ProfilerNode*>(Kestro::Object::New(Kestro::ClassOf<ProfilerNode*>()));
    node->m_Name = name;
    node->m_Parent = parent;
    node->m_Children = Kestro::ListRef<ProfilerNode*>::New();
    return node;
}

// Scans the direct children for an exact match of the text, so the same name under two parents
// means two separate sections.
ProfilerNode* ProfilerNode::FindChild(std::u16string_view name)
{
    for (ProfilerNode* child : m_Children)
        if (child->m_Name != nullptr && child->m_Name->GetView() == name)
            return child;
    return nullptr;
}

// Starts again from zero, so that m_StopwatchTicks holds the latest entry and not a running total.
void ProfilerNode::StopwatchRestart()
{
    m_StopwatchTicks = 0;
    m_StartTicks = ProfilerNowTicks();
    m_Running = true;
}

void ProfilerNode::StopwatchStop()
{
    // A second stop must not add the same interval twice.
    if (!m_Running)
        return;
    m_StopwatchTicks += ProfilerNowTicks() - m_StartTicks;
    m_Running = false;
}

void ProfilerNode::StopwatchReset()
{
    m_Running = false;
    m_StopwatchTicks = 0;
}

// Sets s_Root and s_Current together. Begin and End call it before they touch s_Current, which is
// null until then.
ProfilerNode* HierarchicalProfiler::Root()
{
    if (s_Root == nullptr)
    {
        s_Root = ProfilerNode::New(Kestro::String::New("Root"), nullptr);
        s_Current = s_Root;
    }
    return s_Root;
}

void HierarchicalProfiler::Begin(Kestro::String* name)
{
    if (name == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("name");
    ProfilerNode* root = Root();
    // The search covers the current section's children, so a section that begins itself again
    // becomes its own child.
    ProfilerNode* node = s_Current->FindChild(name->GetView());
    if (node == nullptr)
    {
        node = ProfilerNode::New(name, s_Current);
        s_Current->m_Children.Add(node);
    }
    ++node->m_CallCount;
    s_Current = node;
    node->StopwatchRestart();
    // Restarted by the outermost section alone; for nested ones the root is already running and
    // must keep its start time.
    if (!root->m_Running)
        root->StopwatchRestart();
}

void HierarchicalProfiler::End(Kestro::String* name)
{
    Root();
    const std::u16string_view wanted = name != nullptr ? name->GetView() : std::u16string_view();
    // Every check comes before the first change, so a refused end leaves the tree as it was. The
    // last one stops a caller from ending the root by its own name.
    if (s_Current->m_Name == nullptr || s_Current->m_Name->GetView() != wanted || s_Current == s_Root)
        Kestro::Raise<Kestro::InvalidOperationException>(
            "Profiler section \"" + (name != nullptr ? name->ToUTF8() : std::string()) +
            "\" ended while another section is open: begin and end must pair up.");
    ProfilerNode* node = s_Current;
    node->StopwatchStop();
    // The stopwatch holds just this entry, so adding it builds the total over all entries.
    node->m_ElapsedTicks += node->m_StopwatchTicks;
    s_Current = node->m_Parent;
    // Back at the root, the last outermost section has closed. Stopping here keeps the time
    // between outermost sections out of the root's total.
    if (s_Current->m_Parent == nullptr)
    {
        s_Current->StopwatchStop();
        s_Current->m_ElapsedTicks += s_Current->m_StopwatchTicks;
    }
}

Kestro::String* HierarchicalProfiler::Report()
{
    // Sections still open show their call count, but the time of the unfinished entry is missing,
    // because End is what adds it.
    std::string out;
    ProfilerAppendReport(out, Root(), std::string());
    return Kestro::String::New(out);
}

void HierarchicalProfiler::Reset()
{
    ProfilerResetNode(Root());
}
} // namespace OrvexSlippyMap
