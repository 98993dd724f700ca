// The shells of the one list of script-facing engine classes (Runtime/Mono/EngineScriptClassList.h)
// in "OrvexEngine.dll": for each SHELL line, a class of its namespace, name and base, with the
// methods the list names for it, which do nothing. The engine finds them when the script
// assemblies load, and scripts derive from them or name them in attributes and fields, before
// their face is built; a face that builds one turns its line into a CLASS line.

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace OrvexEngine::EngineScriptClassShells
{
// A shell's method: takes its arguments as objects and does nothing.
template<std::size_t>
using ShellParameter = Kestro::Object*;
template<typename Indices>
struct ShellMethodOf;
template<std::size_t... Index>
struct ShellMethodOf<std::index_sequence<Index...>>
{
    static void Run(ShellParameter<Index>...) {}
};
template<std::size_t ParameterCount>
using ShellMethod = ShellMethodOf<std::make_index_sequence<ParameterCount>>;

template<typename Type>
void AddShellMethods(Kestro::ClassBuilder<Type>& c, std::string_view shellField)
{
#define ORVEX_ADD_SHELL_METHOD(field, owner, methodName, parameters) \
    if (shellField == #owner)                                        \
        c.template Method<&ShellMethod<parameters>::Run>(methodName);
    ORVEX_ENGINE_SCRIPT_METHODS(ORVEX_ADD_SHELL_METHOD)
#undef ORVEX_ADD_SHELL_METHOD
}
} // namespace OrvexEngine::EngineScriptClassShells

#define ORVEX_REGISTER_ENGINE_SCRIPT_SHELL(field, namespaceName, className, lookup, scope, Type, Base) \
    KESTRO_CLASS(scope::Type, Base, "OrvexEngine.dll", namespaceName, className)                       \
    {                                                                                                  \
        OrvexEngine::EngineScriptClassShells::AddShellMethods(c, #field);                              \
    }
#define ORVEX_NOT_AN_ENGINE_SCRIPT_SHELL(...)
ORVEX_ENGINE_SCRIPT_CLASSES(ORVEX_NOT_AN_ENGINE_SCRIPT_SHELL, ORVEX_REGISTER_ENGINE_SCRIPT_SHELL)
#undef ORVEX_REGISTER_ENGINE_SCRIPT_SHELL
#undef ORVEX_NOT_AN_ENGINE_SCRIPT_SHELL
