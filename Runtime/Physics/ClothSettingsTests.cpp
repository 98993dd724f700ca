/*
 * Checks that the ClothSettings setters log the expected error for an out-of-range value and store
 * the nearest value in range, as read back through the getters. A table drives the float setters;
 * the solver frequency takes an integer and is tested separately after the loop. No kit cloth is
 * attached, so the test covers the stored values alone.
 */
#include "Runtime/Physics/ClothSettings.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST(ClothSettings, OutOfRangeValuesAreLoggedAndTheNearestValueInRangeApplied)
{
    const struct
    {
        // Member pointers let one loop body serve setters and getters of different settings.
        void (ClothSettings::*set)(float);
        float (ClothSettings::*get)() const;
        float value;
        const char* message;
        float applied;
    } cases[] = {
        {&ClothSettings::SetBendingStiffness, &ClothSettings::GetBendingStiffness, 1.5F,
         "value must be smaller than or equal to 1", 1.0F},
        {&ClothSettings::SetBendingStiffness, &ClothSettings::GetBendingStiffness, -0.5F,
         "value must be greater than or equal to 0", 0.0F},
        {&ClothSettings::SetDamping, &ClothSettings::GetDamping, 2.0F, "value must be smaller than or equal to 1",
         1.0F},
        {&ClothSettings::SetFriction, &ClothSettings::GetFriction, -1.0F, "value must be greater than or equal to 0",
         0.0F},
        // Stretching lies in (0, 1]: 0 or less becomes the smallest stiffness, never 0.
        {&ClothSettings::SetStretchingStiffness, &ClothSettings::GetStretchingStiffness, 0.0F,
         "value must be greater than 0", ClothSettings::kMinimumStretchingStiffness},
        {&ClothSettings::SetStretchingStiffness, &ClothSettings::GetStretchingStiffness, -3.0F,
         "value must be greater than 0", ClothSettings::kMinimumStretchingStiffness},
        {&ClothSettings::SetStretchingStiffness, &ClothSettings::GetStretchingStiffness, 1.2F,
         "value must be smaller than or equal to 1", 1.0F},
        {&ClothSettings::SetCollisionMassScale, &ClothSettings::GetCollisionMassScale, -2.0F,
         "value must be greater than or equal to 0", 0.0F},
    };
    for (const auto& c : cases)
    {
        // A new object for each row keeps a value stored by an earlier row from satisfying a later
        // one.
        ClothSettings settings;
        {
            // The expectation is registered before the setter runs, and the block limits the
            // capture to that one call.
            LogCapture log;
            log.ExpectError(c.message);
            (settings.*c.set)(c.value);
        }
        // The rows share this line, so the message and the input are printed to tell which one
        // failed.
        EXPECT_FLOAT_EQ(c.applied, (settings.*c.get)()) << c.message << " " << c.value;
    }
    ClothSettings settings;
    {
        LogCapture log;
        log.ExpectError("value must be greater than or equal to 1");
        settings.SetSolverFrequency(0);
    }
    EXPECT_EQ(1U, settings.GetSolverFrequency());
    // A value inside the range must come back unchanged; no error is expected here.
    settings.SetBendingStiffness(0.5F);
    EXPECT_FLOAT_EQ(0.5F, settings.GetBendingStiffness());
}
} // namespace
