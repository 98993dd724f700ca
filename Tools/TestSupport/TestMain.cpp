// Entry of every test program: initialises the engine runtime for the test process around the
// GoogleTest run, as the player does around its own life; later engine layers add their own set-up in their tests.
#include "Runtime/Core/Startup/RuntimeInitialize.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    RuntimeInitialize();
    int result = RUN_ALL_TESTS();
    RuntimeCleanup();
    return result;
}
