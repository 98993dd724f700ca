/*
 * Checks the class list against the same entry macros that build it, so a new entry is covered
 * without editing the tests. One test loads the engine assembly and compares each required handle
 * with its names; the other loads none and expects one error per missing required entry.
 */
#include "Runtime/Mono/CoreModuleClassList.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace CoreModuleClassListTests
{
TEST(CoreModuleClassList, FindsEveryRequiredClassAndMethodOfTheEngineAssemblyWithoutAMessage)
{
    // Declared before the manager, so it is already capturing when the assemblies load and the
    // list is built.
    LogCapture log;
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
    const CoreModuleClassList& list = GetCoreModuleClassList();
    // The same address twice shows that the second call reuses the record.
    EXPECT_EQ(&list, &GetCoreModuleClassList());
// The assertion ends the test on an empty handle, before the name getters would receive it.
#define ORVEX_EXPECT_CLASS(field, namespaceName, className, lookup, ...)                   \
    ORVEX_WHEN_LOOKUP(lookup, Required, ASSERT_NE(nullptr, list.field) << className;       \
                      EXPECT_STREQ(namespaceName, ScriptingClassGetNamespace(list.field)); \
                      EXPECT_STREQ(className, ScriptingClassGetName(list.field));)
#define ORVEX_EXPECT_METHOD(field, owner, methodName, parameters)                                                      \
    ASSERT_NE(nullptr, list.field) << methodName;                                                                      \
    EXPECT_STREQ(EngineScriptClassNames::owner.className, ScriptingClassGetName(ScriptingMethodGetClass(list.field))); \
    EXPECT_STREQ(methodName, ScriptingMethodGetName(list.field));
    ORVEX_ENGINE_SCRIPT_CLASSES(ORVEX_EXPECT_CLASS, ORVEX_EXPECT_CLASS)
    ORVEX_ENGINE_SCRIPT_METHODS(ORVEX_EXPECT_METHOD)
#undef ORVEX_EXPECT_CLASS
#undef ORVEX_EXPECT_METHOD
    // Optional classes the engine assembly has, and one it lacks.
    EXPECT_NE(nullptr, list.camera);
    EXPECT_NE(nullptr, list.bounds);
    // An optional class that is absent leaves its handle null.
    EXPECT_EQ(nullptr, list.lod);
}

TEST(CoreModuleClassList, LogsEachMissingRequiredClassAndMethodAndGoesOnWithEmptyHandles)
{
    LogCapture log;
    log.ExpectError(
        "Unable to find method RegisterUECatcher in [OrvexEngine.dll]OrvexEngine.UnhandledExceptionHandler");
// Optional classes add no expectation, as they are looked up silently.
#define ORVEX_EXPECT_MISSING_CLASS(field, namespaceName, className, lookup, ...) \
    ORVEX_WHEN_LOOKUP(                                                           \
        lookup, Required,                                                        \
        log.ExpectError(std::string("Unable to find type [OrvexEngine.dll]") + namespaceName + "." + className);)
// A method is reported even when its class is missing too: a required class with two listed
// methods gives three messages.
#define ORVEX_EXPECT_MISSING_METHOD(field, owner, methodName, parameters)                          \
    log.ExpectError(std::string("Unable to find method ") + methodName + " in [OrvexEngine.dll]" + \
                    EngineScriptClassNames::owner.namespaceName + "." + EngineScriptClassNames::owner.className);
    // Optional-face methods are left out because the build skips them when their class handle is
    // null.
    ORVEX_ENGINE_SCRIPT_CLASSES(ORVEX_EXPECT_MISSING_CLASS, ORVEX_EXPECT_MISSING_CLASS)
    ORVEX_ENGINE_SCRIPT_METHODS(ORVEX_EXPECT_MISSING_METHOD)
#undef ORVEX_EXPECT_MISSING_CLASS
#undef ORVEX_EXPECT_MISSING_METHOD

    MonoTest::ScopedMonoManager manager({});
    const CoreModuleClassList& list = GetCoreModuleClassList();
    // The getter still returns a record here; only its handles are empty.
    EXPECT_EQ(nullptr, list.object);
    EXPECT_EQ(nullptr, list.camera_FireOnPreCull);
}
} // namespace CoreModuleClassListTests
