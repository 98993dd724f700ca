#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <gtest/gtest.h>

namespace GradientsTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Gradient;

TEST(ScriptGradients, ANewGradientHoldsTwoOpaqueWhiteKeysAndItsFinaliserLeavesTheFreeToTheMainThread)
{
    Gradient* gradient = static_cast<Gradient*>(Kestro::Object::New(Kestro::ClassOf<Gradient*>()));
    gradient->Ctor();
    const ::Gradient* record = static_cast<const ::Gradient*>(gradient->m_NativeRecord.m_Value);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(2, record->m_NumColorKeys);
    EXPECT_EQ(2, record->m_NumAlphaKeys);
    const UInt16 times[] = {0, 65535};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(times[i], record->m_ColorTime[i]) << i;
        EXPECT_EQ(times[i], record->m_AlphaTime[i]) << i;
        EXPECT_EQ(255, record->m_Keys[i].r) << i;
        EXPECT_EQ(255, record->m_Keys[i].g) << i;
        EXPECT_EQ(255, record->m_Keys[i].b) << i;
        EXPECT_EQ(255, record->m_Keys[i].a) << i;
    }
    for (int i = 2; i < ::Gradient::kMaxKeys; ++i)
        EXPECT_EQ(0, record->m_ColorTime[i]) << i;

    // Another Init replaces the record without leaking the first one.
    gradient->Init();
    EXPECT_NE(nullptr, gradient->m_NativeRecord.m_Value);

    // The finaliser runs on the collector's thread: the record leaves the wrapper at once and is
    // freed by the main thread's calls (a leak shows under the sanitizer build). Running the
    // finaliser again finds nothing to release.
    gradient->Finalize();
    EXPECT_EQ(nullptr, gradient->m_NativeRecord.m_Value);
    gradient->Finalize();
    RunMainThreadCalls(*GetMainThreadCallQueue());
}
} // namespace GradientsTests
