#include "Scripts/Engine/Core/OrvexEngineMathBindings.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/EulerRotation.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Random/Rand.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Scripts/Engine/Core/BindingValueCopies.h"

#include <bit>
#include <cmath>

namespace orvex_engine_math_bindings
{
void Quaternion_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axisValue, Quaternionf* result)
{
    const Vector3f axis = CopyIn(axisValue);
    const float magnitude = std::sqrt((axis.x * axis.x + axis.y * axis.y) + axis.z * axis.z);
    Quaternionf rotation = Quaternionf::identity;
    // 1e-6 in single precision; a shorter axis gives the identity whatever the angle.
    if (magnitude > std::bit_cast<float>(0x358637BDu))
    {
        const float turns = angle / 360.0F;
        const float halfAngle = (turns + turns) * 3.14159274F * 0.5F;
        const float s = std::sin(halfAngle);
        rotation =
            Quaternionf(axis.x * s / magnitude, axis.y * s / magnitude, axis.z * s / magnitude, std::cos(halfAngle));
    }
    CopyOut(rotation, result);
}

void Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* rotationValue, Quaternionf* result)
{
    // The conjugate by sign bits, so that zeros and NaNs flip too.
    Quaternionf q = CopyIn(rotationValue);
    for (int i = 0; i < 3; ++i)
        q[i] = std::bit_cast<float>(std::bit_cast<std::uint32_t>(q[i]) ^ 0x80000000u);
    CopyOut(q, result);
}

void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* eulerValue, Quaternionf* result)
{
    Quaternionf rotation;
    EulerToQuaternion(CopyIn(eulerValue), kRotationOrderDefault, rotation);
    CopyOut(rotation, result);
}

// Between min and max, both ends possible: r is the low 23 bits of the draw times a factor one unit
// in the last place above 2^-23, so the largest draw gives exactly 1.
float Random_Range(float min, float max)
{
    const UInt32 draw = GetGlobalRandom().Get();
    const float r = static_cast<float>(draw & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u);
    return min * r + max * (1.0F - r);
}

// The range is taken as unsigned, so ranges wider than the signed integers work.
std::int32_t Random_RandomRangeInt(std::int32_t min, std::int32_t max)
{
    const UInt32 low = static_cast<UInt32>(min);
    const UInt32 high = static_cast<UInt32>(max);
    if (min < max)
        return static_cast<std::int32_t>(low + GetGlobalRandom().Get() % (high - low));
    if (min > max)
        return static_cast<std::int32_t>(low - GetGlobalRandom().Get() % (low - high));
    return min;
}

void Random_set_seed(std::int32_t seed)
{
    NotePictureChange("script setter");
    GetGlobalRandom().SetSeed(static_cast<UInt32>(seed));
}
} // namespace orvex_engine_math_bindings

void RegisterOrvexEngineMathBindings()
{
    using namespace orvex_engine_math_bindings;
    RegisterInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis", &Quaternion_INTERNAL_CALL_AngleAxis);
    RegisterInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_Inverse", &Quaternion_INTERNAL_CALL_Inverse);
    RegisterInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
                         &Quaternion_INTERNAL_CALL_Internal_FromEulerRad);
    RegisterInternalCall("OrvexEngine.Random::Range", &Random_Range);
    RegisterInternalCall("OrvexEngine.Random::RandomRangeInt", &Random_RandomRangeInt);
    RegisterInternalCall("OrvexEngine.Random::set_seed", &Random_set_seed);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineMathBindings);
