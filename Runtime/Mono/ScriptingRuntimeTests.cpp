/*
 * Tests the start of the script runtime, its registry of internal calls and the launch step. A
 * shared environment starts the object model and the runtime, and the first test reads the state
 * that start left behind. The launch tests pass their own initialisers, so they check the folder
 * and exit handling without starting a runtime. The last test compares the class registry with the
 * engine class list.
 */
#include "Runtime/Mono/ScriptingRuntime.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Runtime.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Loading/IScriptingThreadBridge.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace ScriptingRuntimeTests
{
// The object model and the script runtime, started as the player starts them.
const ::testing::Environment* const s_MonoEnvironment = BridgeTestEnvironment::AddOnce();

// Never called: the tests compare just their addresses.
void FirstPlay() {}
void SecondPlay() {}

TEST(ScriptingRuntime, StartsTheRootDomainWithTheArgumentsAndFoldersAndInstallsTheBridges)
{
    EXPECT_TRUE(Kestro::IsInitialized());
    EXPECT_STREQ("Kestro Root Domain", ScriptingGetRootDomain()->GetName());
    const Kestro::RuntimeOptions& options = Kestro::GetOptions();
    // The launch step appends "Managed" to the data folder and passes the result for both folders,
    // so "Data" gives this path twice.
    EXPECT_EQ("Data/Managed", options.configDirectory);
    EXPECT_EQ("Data/Managed", options.dataDirectory);
    EXPECT_EQ((std::vector<std::string>{"orvex-player", "-batchmode"}), options.arguments);
    EXPECT_NE(nullptr, GetIScriptingObjectBridge());
    IScriptingThreadBridge* threads = GetIScriptingThreadBridge();
    ASSERT_NE(nullptr, threads);
    EXPECT_EQ(ScriptingGetRootDomain(), threads->ScriptingGetRootDomain());

    // As the loading thread does: attach for its life, detach at its end.
    ScriptingThreadPtr attached = nullptr;
    // Both handles are written on the thread and read after join(), so they need no lock.
    ScriptingThreadPtr detached = nullptr;
    std::thread([&] {
        threads->ScriptingThreadAttach(threads->ScriptingGetRootDomain());
        attached = threads->ScriptingGetCurrentThread();
        threads->ScriptingThreadDetach(attached);
        detached = threads->ScriptingGetCurrentThread();
    }).join();
    EXPECT_NE(nullptr, attached);
    EXPECT_EQ(nullptr, detached);
}

TEST(ScriptingRuntime, NumbersKeepTheDecimalPointWhateverTheEnvironmentSays)
{
    ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    // The variable has to be set before this call, which reads the environment through
    // setlocale(LC_ALL, "") and then puts numbers back to "C". With argc 0 the null argv is an
    // empty range.
    ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 0, nullptr));
    ::unsetenv("LC_NUMERIC");
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f", 2.5);
    // German number rules, had they stuck, would give "2,5".
    EXPECT_STREQ("2.5", text);
}

TEST(ScriptingRuntime, InternalCallsResolveByExactTextThenByTheTextBeforeTheParameters)
{
    RegisterInternalCall("OrvexEngine.Animation::Play", &FirstPlay);
    // No entry was registered under this full text, so the lookup falls back to the part before
    // "(", which is the name registered above.
    EXPECT_EQ(reinterpret_cast<Kestro::InternalCallFunction>(&FirstPlay),
              Kestro::ResolveInternalCall("OrvexEngine.Animation::Play(System.String,OrvexEngine.PlayMode)"));

    RegisterInternalCall("OrvexEngine.Animation::Play", &SecondPlay);
    EXPECT_EQ(reinterpret_cast<Kestro::InternalCallFunction>(&SecondPlay),
              Kestro::ResolveInternalCall("OrvexEngine.Animation::Play"));

    EXPECT_EQ(nullptr, Kestro::ResolveInternalCall("OrvexEngine.Animation::Rewind"));
    static Kestro::InternalCall<void()> s_Missing("OrvexEngine.Animation::Rewind(System.String)");
    // Making the call object with an unknown name raises nothing; the exception comes when it is
    // called, and its message keeps the whole signature, parameters included.
    Kestro::Exception* exception = Kestro::CatchExceptions([] { s_Missing(); });
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("MissingMethodException", exception->GetClass()->GetName());
    EXPECT_EQ("OrvexEngine.Animation::Rewind(System.String)", exception->GetMessageUTF8());
}

namespace
{
// The launch step takes a plain function pointer, which can't carry captured state, so the
// recorded call is kept here.
std::vector<std::string> s_InitializerCall;

bool RecordingInitializer(const char* configDirectory, const char* dataDirectory, int argc, const char* const* argv)
{
    s_InitializerCall = {configDirectory, dataDirectory, std::to_string(argc), argv[0]};
    return true;
}

bool FailingInitializer(const char*, const char*, int, const char* const*)
{
    return false;
}

// The death test matches what the child process writes to standard error, so the printed line is
// sent there.
int PrintToStandardError(int, const char* format, va_list arguments)
{
    std::vfprintf(stderr, format, arguments);
    return 0;
}
} // namespace

TEST(ScriptingRuntime, LaunchStartsTheRuntimeInTheManagedFolderOfTheData)
{
    const char* const arguments[] = {"orvex-player"};
    StartScriptingRuntimeOrExit("/app/Data", 1, arguments, &RecordingInitializer);
    EXPECT_EQ((std::vector<std::string>{"/app/Data/Managed", "/app/Data/Managed", "1", "orvex-player"}),
              s_InitializerCall);
}

TEST(ScriptingRuntimeDeathTest, LaunchEndsTheProcessWithStatusOneWhenTheRuntimeCannotStart)
{
    // This style starts the child by running the test program anew for this test, which suits a
    // process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const arguments[] = {"orvex-player"};
    // The override is set inside the statement, so it takes effect in the child process and leaves
    // this one's output alone.
    EXPECT_EXIT(
        {
            SetPrintConsoleOverride(&PrintToStandardError);
            StartScriptingRuntimeOrExit("/app/Data", 1, arguments, &FailingInitializer);
        },
        ::testing::ExitedWithCode(1), "   Kestro intialization failed\n");
}

TEST(ScriptingRuntime, TheClassListRegistersTheBridgesManagers)
{
    const ClassTypeRecord* monoManager = FindClassTypeRecord(ClassID(MonoManager));
    ASSERT_NE(nullptr, monoManager);
    EXPECT_STREQ("MonoManager", monoManager->name);
    EXPECT_EQ(ClassID(GlobalGameManager), monoManager->base->classID);
    EXPECT_FALSE(monoManager->isAbstract);
    const ClassTypeRecord* initializeOnLoad = FindClassTypeRecord(ClassID(RuntimeInitializeOnLoadManager));
    ASSERT_NE(nullptr, initializeOnLoad);
    EXPECT_STREQ("RuntimeInitializeOnLoadManager", initializeOnLoad->name);
    // With the bridge and the libraries its tests link (physics, the asset libraries, the animation
    // clips, which bring the meshes), every class of the engine class list is registered but the
    // text library's, the renderer components', the canvas classes', the 2D physics classes' and
    // the lighting's, the audio manager, the network managers and the asset bundle, which the bridge's
    // tests do not link.
#define ORVEX_COUNT_CLASS(id, name, ns, base, library, kind, slot)                                   \
    +(std::strcmp(#library, "Text") != 0 && std::strcmp(#library, "Renderers") != 0 &&               \
              std::strcmp(#library, "UI") != 0 && std::strcmp(#library, "Physics2D") != 0 &&         \
              std::strcmp(#library, "Lighting") != 0 && std::strcmp(#library, "Audio") != 0 &&       \
              std::strcmp(#library, "Networking") != 0 && std::strcmp(#library, "AssetBundles") != 0 \
          ? 1                                                                                        \
          : 0)
    // The macro adds 1 or 0 per listed class: entries from "Text", a counted library and "Audio"
    // expand to 0 +0 +1 +0, which is 1. The leading 0 keeps the expression valid even for an empty
    // list.
    EXPECT_EQ(size_t(0 ORVEX_ENGINE_CLASSES(ORVEX_COUNT_CLASS)), GetClassRegistry().GetRegisteredClassCount());
#undef ORVEX_COUNT_CLASS
}
} // namespace ScriptingRuntimeTests
