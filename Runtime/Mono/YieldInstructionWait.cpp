#include "Runtime/Mono/YieldInstructionWait.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace yield_instruction_wait_detail
{
struct Registration
{
    IYieldInstructionWait* wait;
    const char* namespaceName;
    const char* className;
    // Found on first use once the class exists (classes live as long as the process).
    ScriptingClassPtr klass;
};

// Filled by static initialisers, so no allocation and no constructor. One entry per face's
// yield instruction.
constexpr std::size_t kMaximumRegistrations = 16;
Registration s_Registrations[kMaximumRegistrations];
std::size_t s_Count;
} // namespace yield_instruction_wait_detail

bool RegisterYieldInstructionWait(IYieldInstructionWait& wait, const char* namespaceName, const char* className)
{
    using namespace yield_instruction_wait_detail;
    // Before main the log may not stand yet: a programming fault, told plainly.
    if (s_Count == kMaximumRegistrations)
    {
        std::fputs("More yield instruction waits register than RegisterYieldInstructionWait holds.\n", stderr);
        std::abort();
    }
    s_Registrations[s_Count++] = Registration{&wait, namespaceName, className, nullptr};
    return true;
}

IYieldInstructionWait* FindYieldInstructionWait(ScriptingObjectPtr instruction)
{
    using namespace yield_instruction_wait_detail;
    if (instruction == nullptr)
        return nullptr;
    ScriptingClassPtr klass = ScriptingObjectGetClass(instruction);
    for (std::size_t i = 0; i < s_Count; ++i)
    {
        Registration& registration = s_Registrations[i];
        if (registration.klass == nullptr)
            registration.klass =
                GetScriptingClass("OrvexEngine.dll", registration.namespaceName, registration.className);
        if (registration.klass != nullptr && ScriptingClassHasParent(klass, registration.klass))
            return registration.wait;
    }
    return nullptr;
}
