/*
 * Tests the bridges through engine operations that use them: unloading unused assets, which must
 * respect references held in script statics, and the RectTransform hook. Neither test installs the
 * bridges itself; both count on ScopedMonoManager to have them in place.
 */
#include "Runtime/Mono/ScriptingBridges.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Loading/GenericSlowGarbageCollector.h"
#include "Runtime/Objects/Loading/IScriptingLivenessBridge.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace ScriptingBridgesTests
{
// A script class whose static field holds a script object.
struct StaticHolder : Kestro::Object
{
    static inline Kestro::Object* s_Held = nullptr;
};

KESTRO_CLASS(StaticHolder, Kestro::Object, MonoTest::kTestImage, "BridgeTests", "StaticHolder")
{
    // Registering the field makes it known to the script runtime, so that a pass from the statics
    // can reach what it holds.
    c.StaticField("s_Held", &StaticHolder::s_Held);
}
} // namespace ScriptingBridgesTests

TEST(ScriptingBridges, EngineObjectsReachedFromScriptStaticsSurviveTheUnloadOfUnusedAssets)
{
    using ScriptingBridgesTests::StaticHolder;
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
    ASSERT_NE(nullptr, GetIScriptingLivenessBridge());
    Object* held = Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault);
    Object* dropped = Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault);
    // The IDs are noted beforehand because an unloaded object's pointer may no longer be
    // dereferenced, while its ID can still be looked up and then answers null.
    const SInt32 heldID = held->GetInstanceID();
    const SInt32 droppedID = dropped->GetInstanceID();
    StaticHolder::s_Held = GetIScriptingObjectBridge()->GetScriptingWrapper(held);
    ASSERT_NE(nullptr, StaticHolder::s_Held);

    {
        LogCapture log;
        UnloadUnusedAssets(true);
    }
    EXPECT_EQ(held, Object::IDToPointer(heldID));
    EXPECT_EQ(nullptr, Object::IDToPointer(droppedID));

    // Without script references the static keeps nothing.
    {
        LogCapture log;
        UnloadUnusedAssets(false);
    }
    EXPECT_EQ(nullptr, Object::IDToPointer(heldID));
    // The static outlives this test, so it must not keep the dead wrapper reachable in later ones.
    StaticHolder::s_Held = nullptr;
}

TEST(ScriptingBridges, RectTransformsAskTheScriptsToReapplyDrivenValuesWhileTheScriptManagerExists)
{
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(
        Object::Produce(ClassID(RectTransform), 0, kMemBaseObject, kCreateObjectDefault));
    {
        // The engine's script method takes the rect transform: the call fits and raises nothing.
        MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
        LogCapture log;
        rect->PostLoad(kPostLoadSceneCreated);
        rect->Deactivate(kDeactivateComponentRemoved);
        EXPECT_NE(nullptr, rect->GetCachedScriptingObject());
    }
    // Runs after the manager's scope has ended: an object that was given a wrapper must still be
    // destroyable then.
    DestroySingleObject(rect);
}
