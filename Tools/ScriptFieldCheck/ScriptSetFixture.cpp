/*
 * Makes the script component classes of the set from one template and counts the messages each
 * class receives. The class index N ties everything together: it picks the assembly, namespace and
 * class name from the tables and the slot in both counter arrays. The registrations are made
 * during static initialization through an index sequence, and DescribeMessages compares the
 * counters with the number of frames once those have run.
 */
#include "Tools/ScriptFieldCheck/ScriptSetFixture.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <array>
#include <cstdint>
#include <utility>

namespace Fixtures
{
namespace ScriptSet
{
namespace script_set_fixture_detail
{
// Indexed by assembly number, in step with kNamespaces. Raising kAssemblyCount needs new entries
// in both tables, since elements left out would be null pointers.
constexpr const char* kAssemblies[kAssemblyCount] = {
    "ScriptSet00.dll", "ScriptSet01.dll", "ScriptSet02.dll", "ScriptSet03.dll", "ScriptSet04.dll", "ScriptSet05.dll",
    "ScriptSet06.dll", "ScriptSet07.dll", "ScriptSet08.dll", "ScriptSet09.dll", "ScriptSet10.dll", "ScriptSet11.dll"};
constexpr const char* kNamespaces[kAssemblyCount] = {"ScriptSet00", "ScriptSet01", "ScriptSet02", "ScriptSet03",
                                                     "ScriptSet04", "ScriptSet05", "ScriptSet06", "ScriptSet07",
                                                     "ScriptSet08", "ScriptSet09", "ScriptSet10", "ScriptSet11"};
constexpr const char* kClasses[kClassesPerAssembly] = {"Stage0", "Stage1", "Stage2", "Stage3", "Stage4",
                                                       "Stage5", "Stage6", "Stage7", "Stage8", "Stage9"};

// Messages received per class (main thread only).
std::int32_t s_Starts[kClassCount];
std::int32_t s_Updates[kClassCount];

template<int N>
struct Stage : OrvexEngine::MonoBehaviour
{
    // The slot belongs to the class, not the instance: two components of one class would give 2
    // starts, which DescribeMessages reports as a problem.
    void Start() { ++s_Starts[N]; }
    void Update() { ++s_Updates[N]; }
};

template<int N>
void RegisterStage(Kestro::ClassBuilder<Stage<N>>& c)
{
    c.template Method<&Stage<N>::Start>("Start");
    c.template Method<&Stage<N>::Update>("Update");
}

// Index 37 gives 37 / 10 = 3 and 37 % 10 = 7, so it registers ScriptSet03.Stage7.
template<int N>
const Kestro::ClassRegistration
    s_Registration(Kestro::ClassRegistration::Of<Stage<N>, OrvexEngine::MonoBehaviour, &RegisterStage<N>>(),
                   kAssemblies[N / kClassesPerAssembly], kNamespaces[N / kClassesPerAssembly],
                   kClasses[N % kClassesPerAssembly]);

// Naming each registration makes it, before main like every script class's.
template<std::size_t... N>
std::array<const Kestro::ClassRegistration*, sizeof...(N)> AllRegistrations(std::index_sequence<N...>)
{
    return {&s_Registration<int(N)>...};
}
// Nothing reads this array; its initializer is what matters. It takes only addresses, so it does
// not depend on the order in which the registrations are constructed.
[[maybe_unused]] const std::array<const Kestro::ClassRegistration*, kClassCount> s_Registrations =
    AllRegistrations(std::make_index_sequence<kClassCount>());
} // namespace script_set_fixture_detail

const char* AssemblyName(int assembly)
{
    return script_set_fixture_detail::kAssemblies[assembly];
}

const char* NamespaceName(int assembly)
{
    return script_set_fixture_detail::kNamespaces[assembly];
}

const char* ClassName(int index)
{
    // Takes the whole class index, unlike the two functions above, which take an assembly number:
    // 7 and 37 both give Stage7.
    return script_set_fixture_detail::kClasses[index % kClassesPerAssembly];
}

std::string DescribeMessages(int frames)
{
    using namespace script_set_fixture_detail;
    int good = 0;
    std::string problems;
    for (int i = 0; i < kClassCount; ++i)
    {
        // Both counts must match exactly, so too many messages are reported like too few: after 3
        // frames, 4 updates is a problem.
        if (s_Starts[i] == 1 && s_Updates[i] == frames)
        {
            ++good;
            continue;
        }
        problems += std::string(NamespaceName(i / kClassesPerAssembly)) + "." + ClassName(i) + ": " +
                    std::to_string(s_Starts[i]) + " starts, " + std::to_string(s_Updates[i]) + " updates\n";
    }
    return "Script set: " + std::to_string(good) + " of " + std::to_string(kClassCount) +
           " classes started once and updated " + std::to_string(frames) + " times each\n" + problems;
}
} // namespace ScriptSet
} // namespace Fixtures
