// libFuzzer target: the bytes as a data description, parsed as the data builder parses its
// descriptions and, when it parses, built into a player data folder (objects made and given the
// described values, written by the engine's serialization, checked as the player relies on them)
// in a temporary folder; and as the source of a procedural package, whose package, when it
// parses, must read back. A build leaves no object behind, whether it succeeds or fails. Seeds: the
// folder fuzz_data_description_seeds beside this file (the project's own descriptions); keywords:
// fuzz_data_description.dict. Run with
//   ./dev fuzz fuzz_data_description 600
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/PackageSource.h"
#include "Tools/DataBuilder/PlayerDataBuilder.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace FuzzDataDescriptionDetail
{
[[noreturn]] void Fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::abort();
}

size_t LiveObjects()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(ClassID(Object), objects);
    return objects.size();
}

std::string s_Folder;
} // namespace FuzzDataDescriptionDetail

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzTargetSupport::AddDictionary(argc, argv, ORVEX_FUZZ_DICTIONARY);
    static std::string s_Folder = "/tmp/orvex-fuzz-data-XXXXXX";
    if (mkdtemp(s_Folder.data()) == nullptr)
        FuzzDataDescriptionDetail::Fault("no temporary folder");
    FuzzDataDescriptionDetail::s_Folder = s_Folder;
    // As the data builder starts: script components' fields follow their script classes.
    RuntimeInitialize();
    static const char* arguments[] = {"fuzz_data_description"};
    if (!InitializeScriptingRuntime(".", ".", 1, const_cast<char**>(arguments)))
        FuzzDataDescriptionDetail::Fault("the script runtime did not start");
    InitializeObjectModel();
    CallClassInitCallbacks();
    SetPrintConsoleOverride(&FuzzTargetSupport::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzDataDescriptionDetail;
    const std::string text(reinterpret_cast<const char*>(data), size);
    procedural::Graph graph;
    std::string problem;
    if (ParsePackageSource(text, graph, problem))
    {
        const std::vector<UInt8> package = procedural::WriteGraph(graph);
        procedural::Graph read;
        if (!procedural::ReadGraph(package.data(), package.size(), read, problem))
            Fault("a package source's package does not read back: " + problem);
    }
    DataDescription description;
    std::string error;
    if (!ParseDataDescription(text, s_Folder + "/fuzz.desc", description, error))
        return 0;
    const size_t before = LiveObjects();
    BuildPlayerData(description, PlayerDataBuildOptions{s_Folder + "/Data", (size & 1) != 0}, error);
    if (LiveObjects() != before)
        Fault("the build left objects behind: " + error);
    return 0;
}
