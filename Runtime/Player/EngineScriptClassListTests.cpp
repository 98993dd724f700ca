// The one list of script-facing engine classes tells the truth about the engine's script assembly
// as the player offers it (every face linked): each class it gives a face or a shell is there under
// its namespace and name, each class it calls absent is not, and each method is there with the
// number of parameters the list gives it.

#include "Runtime/Mono/EngineScriptClassList.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace EngineScriptClassListTests
{
struct Line
{
    const char* field;
    const char* namespaceName;
    const char* className;
    std::string home;
};

std::vector<Line> ClassLines()
{
    std::vector<Line> lines;
#define ORVEX_LIST_CLASS(field, namespaceName, className, lookup, home) \
    lines.push_back({#field, namespaceName, className, #home});
#define ORVEX_LIST_SHELL(field, namespaceName, className, ...) \
    lines.push_back({#field, namespaceName, className, "Shell"});
    ORVEX_ENGINE_SCRIPT_CLASSES(ORVEX_LIST_CLASS, ORVEX_LIST_SHELL)
#undef ORVEX_LIST_CLASS
#undef ORVEX_LIST_SHELL
    return lines;
}

TEST(EngineScriptClassList, EveryClassOfAFaceOrAShellIsInTheEngineAssemblyAndEveryAbsentOneIsNot)
{
    LogCapture log;
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
    for (const Line& line : ClassLines())
    {
        ScriptingClassPtr klass = GetScriptingClass("OrvexEngine.dll", line.namespaceName, line.className);
        if (line.home == "Absent")
        {
            EXPECT_EQ(nullptr, klass) << line.field << ": the list calls it absent, but a face defines it";
            continue;
        }
        ASSERT_NE(nullptr, klass) << line.field << ": the list gives it to " << line.home;
        EXPECT_STREQ(line.namespaceName, ScriptingClassGetNamespace(klass)) << line.field;
        EXPECT_STREQ(line.className, ScriptingClassGetName(klass)) << line.field;
    }
}

TEST(EngineScriptClassList, EveryMethodIsInItsClassWithTheParametersTheListGivesIt)
{
    LogCapture log;
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
#define ORVEX_EXPECT_METHOD(field, owner, methodName, parameters)                                                      \
    {                                                                                                                  \
        ScriptingMethodPtr method =                                                                                    \
            GetScriptingMethodOrError("OrvexEngine.dll", EngineScriptClassNames::owner.namespaceName,                  \
                                      EngineScriptClassNames::owner.className, methodName);                            \
        ASSERT_NE(nullptr, method) << #field;                                                                          \
        EXPECT_EQ(parameters, ScriptingMethodGetParamCount(method)) << #field;                                         \
        EXPECT_STREQ(EngineScriptClassNames::owner.className, ScriptingClassGetName(ScriptingMethodGetClass(method))); \
    }
    ORVEX_ENGINE_SCRIPT_METHODS(ORVEX_EXPECT_METHOD)
    ORVEX_OPTIONAL_FACE_SCRIPT_METHODS(ORVEX_EXPECT_METHOD)
#undef ORVEX_EXPECT_METHOD
}
} // namespace EngineScriptClassListTests
