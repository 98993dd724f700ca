/*
 * Drives RectOffset through its script class, so each accessor passes through the internal call to
 * the native record and back. The cases cover margins that start at zero, sums that wrap, and an
 * object created without its record.
 */
#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace RectOffsetsTests
{
// Being at namespace scope, it is initialised before the tests run, which is when the bridge
// environment has to be added.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::RectOffset;

RectOffset* NewOffset()
{
    // New only allocates the object; Ctor is what gives it a native record, as the second test
    // shows by leaving it out.
    RectOffset* offset = static_cast<RectOffset*>(Kestro::Object::New(Kestro::ClassOf<RectOffset*>()));
    offset->Ctor();
    return offset;
}

TEST(ScriptRectOffsets, MarginsStartAtZeroAndSumAsPlainInts)
{
    RectOffset* offset = NewOffset();
    EXPECT_EQ(0, offset->get_left());
    EXPECT_EQ(0, offset->get_bottom());
    offset->set_left(3);
    offset->set_right(4);
    offset->set_top(-2);
    offset->set_bottom(9);
    EXPECT_EQ(7, offset->get_horizontal());
    EXPECT_EQ(7, offset->get_vertical());
    // One step past the largest int has to come out as the smallest, without an error.
    offset->set_left(std::numeric_limits<std::int32_t>::max());
    offset->set_right(1);
    EXPECT_EQ(std::numeric_limits<std::int32_t>::min(), offset->get_horizontal());
}

TEST(ScriptRectOffsets, ARectOffsetWithoutItsRecordRaisesGetRef)
{
    RectOffset* bare = static_cast<RectOffset*>(Kestro::Object::New(Kestro::ClassOf<RectOffset*>()));
    // The setter reaches the native lookup, finds no record and raises; catching it here lets the
    // test inspect the exception's class and message.
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { bare->set_top(1); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ("NullReferenceException", std::string(ScriptingClassGetName(raised->GetClass())));
    EXPECT_EQ("GetRef", raised->GetMessageUTF8());
}
} // namespace RectOffsetsTests
