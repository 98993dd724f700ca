/*
 * Checks script curves from construction to release, comparing evaluated values and the state of
 * the native record. The tests build curves through NewCurve and Key, which call the script
 * constructors directly. One test also drains the main thread call queue, because releasing a
 * curve is finished there and not in Cleanup.
 */
#include "Platform/Kestro/Exception.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace CurvesTests
{
using OrvexEngine::AnimationCurve;
using OrvexEngine::Keyframe;

// Object::New gives a curve without keys; the explicit Ctor call is what hands the array over, so
// it has to come after the array is filled.
AnimationCurve* NewCurve(std::initializer_list<Keyframe> keys)
{
    auto* curve = static_cast<AnimationCurve*>(Kestro::Object::New(Kestro::ClassOf<AnimationCurve*>()));
    Kestro::ArrayRef<Keyframe> array = Kestro::ArrayRef<Keyframe>::New(std::int32_t(keys.size()));
    std::int32_t index = 0;
    for (const Keyframe& key : keys)
        array.SetAt(index++, key);
    curve->Ctor(array);
    return curve;
}

Keyframe Key(float time, float value)
{
    // A Keyframe is a value, so it lives on the stack and is returned by copy.
    Keyframe key{};
    key.Ctor(time, value);
    return key;
}

TEST(ScriptCurves, KeysInAnyOrderEvaluateAsSorted)
{
    AnimationCurve* sorted = NewCurve({Key(0, 0), Key(1, 2), Key(2, -1), Key(3, 4)});
    AnimationCurve* shuffled = NewCurve({Key(2, -1), Key(0, 0), Key(3, 4), Key(1, 2)});
    for (const float time : {-1.0F, 0.0F, 0.25F, 0.5F, 1.0F, 1.5F, 2.75F, 3.0F, 10.0F})
        EXPECT_FLOAT_EQ(sorted->Evaluate(time), shuffled->Evaluate(time)) << time;
    // The ends are held outside the keys.
    EXPECT_FLOAT_EQ(0.0F, shuffled->Evaluate(-5.0F));
    // The last key by time decides the value, not the last one passed in: (3, 4) is third in the
    // shuffled list.
    EXPECT_FLOAT_EQ(4.0F, shuffled->Evaluate(50.0F));
    // Flat tangents: halfway between two keys is halfway between their values.
    EXPECT_FLOAT_EQ(1.0F, shuffled->Evaluate(0.5F));
}

TEST(ScriptCurves, NoKeysGiveZeroAndOneKeyItsValue)
{
    auto* empty = static_cast<AnimationCurve*>(Kestro::Object::New(Kestro::ClassOf<AnimationCurve*>()));
    empty->CtorEmpty();
    AnimationCurve* single = NewCurve({Key(2, 5)});
    for (const float time : {-3.0F, 0.0F, 2.0F, 7.0F})
    {
        // An empty curve is still a valid one: it evaluates to 0 and does not raise, unlike a
        // curve whose native record is gone.
        EXPECT_EQ(0.0F, empty->Evaluate(time)) << time;
        EXPECT_EQ(5.0F, single->Evaluate(time)) << time;
    }

    Keyframe key = Key(2, 5);
    EXPECT_EQ(0.0F, key.get_inTangent());
    EXPECT_EQ(0.0F, key.get_outTangent());
    key.set_tangentMode(3);
    EXPECT_EQ(0, key.get_tangentMode());
}

TEST(ScriptCurves, ACurveWithoutItsNativeCurveRaisesGetRef)
{
    // Cleanup (the finaliser's work) takes the native curve and leaves its freeing to the main thread.
    AnimationCurve* curve = NewCurve({Key(0, 1)});
    curve->Cleanup();
    EXPECT_EQ(nullptr, curve->m_NativeRecord.m_Value);
    // Runs the queued release now, so that Evaluate is tried after the native curve has been
    // freed.
    RunMainThreadCalls(*GetMainThreadCallQueue());
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { curve->Evaluate(0.0F); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
    EXPECT_EQ("GetRef", raised->GetMessageUTF8());
    // A second clean-up has nothing left to hand over.
    curve->Cleanup();
}
} // namespace CurvesTests
