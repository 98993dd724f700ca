// libFuzzer target: arbitrary bytes as the serialized data of a script component with a field of
// every kind, through every script-field backend (Testing/ScriptFieldFuzzing.h). Seeds: the folder
// fuzz_script_fields_seeds beside this file (the component's data with values of every kind,
// little- and big-endian, and with empty or null fields); the bridge's tests replay them. Run with
//   ./dev fuzz fuzz_script_fields 300
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Mono/Testing/ScriptFieldFuzzing.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>

namespace FuzzScriptFieldsDetail
{
// The readers' texts about damaged data come by the thousand.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzScriptFieldsDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    static const char* const arguments[] = {"fuzz_script_fields"};
    if (!InitializeScriptingRuntime(".", ".", 1, arguments))
        std::abort();
    // Loaded for the life of the process, as the player's assemblies are.
    static MonoTest::ScopedMonoManager* s_Manager =
        new MonoTest::ScopedMonoManager({"OrvexEngine.dll", ScriptFieldFuzz::kImage});
    (void)s_Manager;
    SetPrintConsoleOverride(&FuzzScriptFieldsDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptFieldFuzz::RunScriptFieldFuzzInput(data, size);
    return 0;
}
