#pragma once
// The script assemblies of the script-set check: 120 script component classes in 12 assemblies,
// "ScriptSet00.dll" to "ScriptSet11.dll" (namespaces "ScriptSet00" to "ScriptSet11"), ten in each,
// named "Stage0" to "Stage9" in every assembly, so that only the namespace tells them apart. Each
// counts the Start and Update messages its instances receive.

#include <string>

namespace Fixtures
{
namespace ScriptSet
{
constexpr int kAssemblyCount = 12;
constexpr int kClassesPerAssembly = 10;
constexpr int kClassCount = kAssemblyCount * kClassesPerAssembly;

// The assembly, namespace and class name of a class index (0 to kClassCount - 1); the class's
// assembly is index / kClassesPerAssembly.
const char* AssemblyName(int assembly);
const char* NamespaceName(int assembly);
const char* ClassName(int index);

// "Script set: 120 of 120 classes started once and updated 3 times each" when every class got
// Start once and Update on each of the frames; otherwise the classes that did not, as
// "ScriptSet03.Stage7: 0 starts, 0 updates" lines after a first line naming how many did.
std::string DescribeMessages(int frames);
} // namespace ScriptSet
} // namespace Fixtures
