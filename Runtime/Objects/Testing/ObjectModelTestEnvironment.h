#pragma once
// The object model, started once for a whole test program as the player and the tools start it
// (classes, their init callbacks, the message registry), and its class clean-up at the end:
//   const ::testing::Environment* const s_Environment =
//       ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment);

#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/ObjectModelStartup.h"

#include <gtest/gtest.h>

class ObjectModelTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel();
        CallClassInitCallbacks();
        InitializeObjectModelGraphics();
    }
    void TearDown() override { CallClassCleanupCallbacks(); }
};
