#pragma once
// The object model, started once for a whole test program as the player and the tools start it
// (classes, their init callbacks, the message registry), and its class clean-up at the end. Every
// test file that needs it asks for it; the program adds it once, however many files ask:
//   const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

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

    static ::testing::Environment* AddOnce()
    {
        static ::testing::Environment* const s_Added =
            ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment);
        return s_Added;
    }
};
