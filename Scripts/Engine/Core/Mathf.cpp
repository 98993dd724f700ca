/*
 * Implements the scalar math and random numbers that scripts call, and registers them as script
 * classes at the end. Rounding to integers goes through RoundHalfToEven and ConvertToInt32, which
 * fix the results for ties, NaN and out-of-range values. The interpolation and damping functions
 * build on Clamp, Clamp01, Repeat, Min and Max, so a change to one of those changes them as well.
 * Random keeps no state here and forwards its calls to the engine.
 */
#include "Scripts/Engine/Core/Mathf.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"

#include <bit>
#include <cmath>
#include <limits>

namespace OrvexEngine
{
namespace mathf_detail
{
constexpr float kFloatMinNormal = std::bit_cast<float>(0x00800000u);
constexpr float kFloatMinDenormal = std::bit_cast<float>(0x00000001u);
// The device runs with subnormals flushed to zero.
constexpr bool kFlushToZero = true;

// A float or double to a 32-bit integer the way the device converts: toward zero, saturating at
// the integer limits, NaN giving 0 (in C++ an out-of-range conversion is undefined).
template<typename F>
std::int32_t ConvertToInt32(F value)
{
    // Has to come first: both range comparisons are false for NaN, which would then reach the
    // undefined cast.
    if (std::isnan(value))
        return 0;
    // The limit is 2^31 and not 2147483647, because a float cannot hold the latter. With >= the
    // value 2^31 itself already saturates, and what reaches the final cast fits after truncation.
    if (value >= F(2147483648.0))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= F(-2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Nearest integer with ties to even, in double precision on the widened argument.
double RoundHalfToEven(float f)
{
    // Widening keeps the addition of one half exact where float would round it: 0.49999997 + 0.5
    // is 1 in float and would round up, but stays below 1 in double.
    const double a = f;
    double integral = 0.0;
    const double fraction = std::modf(a, &integral);
    // A fraction of exactly one half means |a| < 2^52, so the integral part fits 64 bits.
    const bool odd = (fraction == 0.5 || fraction == -0.5) && static_cast<std::int64_t>(integral) % 2 != 0;
    // On a tie the integral part is kept when even and moved away from zero when odd: 2.5 splits
    // into 2 and 0.5 and gives 2, 3.5 gives 3 + 1 = 4, -1.5 gives -1 - 1 = -2. Other values go to
    // floor or ceil, and NaN, failing both comparisons, comes out of the ceil as NaN.
    if (a >= 0.0)
        return fraction == 0.5 ? integral + (odd ? 1.0 : 0.0) : std::floor(a + 0.5);
    return fraction == -0.5 ? integral - (odd ? 1.0 : 0.0) : std::ceil(a - 0.5);
}
} // namespace mathf_detail

constinit float MathfInternal::FloatMinNormal = mathf_detail::kFloatMinNormal;
constinit float MathfInternal::FloatMinDenormal = mathf_detail::kFloatMinDenormal;
constinit bool MathfInternal::IsFlushToZeroEnabled = mathf_detail::kFlushToZero;

// Computed from the constants and not from the MathfInternal fields, since constinit needs a
// constant expression and those fields are mutable. Changing IsFlushToZeroEnabled at run time
// therefore leaves Epsilon as it is.
constinit float Mathf::Epsilon =
    mathf_detail::kFlushToZero ? mathf_detail::kFloatMinNormal : mathf_detail::kFloatMinDenormal;

float Mathf::Sin(float f)
{
    return static_cast<float>(std::sin(static_cast<double>(f)));
}

float Mathf::Cos(float f)
{
    return static_cast<float>(std::cos(static_cast<double>(f)));
}

float Mathf::Pow(float f, float p)
{
    return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
}

float Mathf::Log(float f, float p)
{
    // A base of 1 makes the divisor 0, which gives an infinity, or NaN when f is 1 as well; a
    // negative f or p gives NaN.
    double quotient = std::log(static_cast<double>(f)) / std::log(static_cast<double>(p));
    if (quotient == 0.0)
        quotient = 0.0; // -0 becomes +0
    return static_cast<float>(quotient);
}

float Mathf::Sqrt(float f)
{
    return std::sqrt(f);
}

float Mathf::Abs(float f)
{
    // Clearing the sign bit also covers what a comparison with 0 would miss: -0 becomes +0, and a
    // NaN loses its sign but stays NaN.
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) & 0x7FFFFFFFu);
}

std::int32_t Mathf::Abs(std::int32_t value)
{
    // Negated in unsigned arithmetic: the most negative integer stays as it is.
    return value < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
}

float Mathf::Min(float a, float b)
{
    return a < b ? a : b;
}

float Mathf::Max(float a, float b)
{
    return a > b ? a : b;
}

std::int32_t Mathf::Min(std::int32_t a, std::int32_t b)
{
    return a < b ? a : b;
}

std::int32_t Mathf::Max(std::int32_t a, std::int32_t b)
{
    return a > b ? a : b;
}

float Mathf::Ceil(float f)
{
    return std::ceil(f);
}

float Mathf::Floor(float f)
{
    return std::floor(f);
}

std::int32_t Mathf::CeilToInt(float f)
{
    return mathf_detail::ConvertToInt32(std::ceil(f));
}

std::int32_t Mathf::FloorToInt(float f)
{
    // The floor has to precede the conversion, which truncates: -1.5 becomes -2 here, while
    // truncation alone would give -1.
    return mathf_detail::ConvertToInt32(std::floor(f));
}

float Mathf::Round(float f)
{
    // Narrowing loses nothing: below 2^24 a float holds each integer exactly, and from there on
    // the argument is already an integer and comes back unchanged.
    return static_cast<float>(mathf_detail::RoundHalfToEven(f));
}

std::int32_t Mathf::RoundToInt(float f)
{
    return mathf_detail::ConvertToInt32(mathf_detail::RoundHalfToEven(f));
}

float Mathf::Sign(float f)
{
    return f >= 0.0F ? 1.0F : -1.0F;
}

float Mathf::Clamp(float value, float min, float max)
{
    // NaN fails both comparisons and is returned as it is. The lower bound is tested first, so
    // with swapped bounds Clamp(5, 10, 0) gives 10 and Clamp(12, 10, 0) gives 0.
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

std::int32_t Mathf::Clamp(std::int32_t value, std::int32_t min, std::int32_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

float Mathf::Clamp01(float value)
{
    if (value < 0.0F)
        return 0.0F;
    if (value > 1.0F)
        return 1.0F;
    return value;
}

float Mathf::Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}

float Mathf::LerpAngle(float a, float b, float t)
{
    // Repeat brings the difference to a positive turn, and more than half a turn becomes the
    // negative way round. From 10 to 350 the difference 340 turns into -20, so the midpoint is 10
    // - 10 = 0. Exactly 180 stays positive, and the result is not wrapped into 0 to 360.
    float delta = Repeat(b - a, 360.0F);
    if (delta > 180.0F)
        delta += -360.0F;
    return a + delta * Clamp01(t);
}

float Mathf::Repeat(float t, float length)
{
    // Floor, unlike truncation, sends negative input to the positive side: -340 / 360 floors to
    // -1, giving -340 + 360 = 20. A length of 0 gives NaN.
    return t - std::floor(t / length) * length;
}

float Mathf::InverseLerp(float a, float b, float value)
{
    // Avoids dividing by zero, and answers 0 even when value is NaN. With a above b the formula
    // still holds: from 10 to 0, 2.5 gives -7.5 / -10 = 0.75.
    if (a == b)
        return 0.0F;
    return Clamp01((value - a) / (b - a));
}

bool Mathf::Approximately(float a, float b)
{
    // Near 1e6 the tolerance is about 1, so a gap of 0.5 passes and one of 2 does not. The
    // comparison is strict, so without the Epsilon term even 0 and 0 would differ. NaN or two
    // equal infinities make the difference NaN, which compares false.
    return Abs(b - a) < Max(0.000001F * Max(Abs(a), Abs(b)), Epsilon * 8.0F);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    smoothTime = Max(0.0001F, smoothTime);
    const float omega = 2.0F / smoothTime;
    const float x = omega * deltaTime;
    // An approximation of e^-x, the decay over this step. It falls towards 0 as x grows, so a long
    // step does not blow up.
    const float factor = 1.0F / (1.0F + x + 0.48F * x * x + 0.235F * x * x * x);
    float change = current - target;
    // The speed limit below may move target closer, so the real one is kept for the overshoot
    // test.
    const float targetBefore = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits the distance instead of the velocity: from 0 to 100 with maxSpeed 2 and smoothTime 1,
    // change goes from -100 to -2 and the step then aims at 2.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * factor;
    float output = target + (change + temp) * factor;
    // Passing the target ends on it.
    if ((targetBefore - current > 0.0F) == (output > targetBefore))
    {
        output = targetBefore;
        // output was just set to the target, so the numerator is 0 and the velocity becomes 0 for
        // a positive deltaTime.
        currentVelocity = (output - targetBefore) / deltaTime;
    }
    return output;
}

float Random::Range(float min, float max)
{
    // A function-local static, so the binding is constructed on the first call and reused by later
    // ones.
    static Kestro::InternalCall<float(float, float)> s_Call("OrvexEngine.Random::Range(System.Single,System.Single)");
    return s_Call(min, max);
}

std::int32_t Random::Range(std::int32_t min, std::int32_t max)
{
    // Takes the same route as scripts calling RandomRangeInt directly, so both draw from one
    // sequence.
    return RandomRangeInt(min, max);
}

std::int32_t Random::RandomRangeInt(std::int32_t min, std::int32_t max)
{
    static Kestro::InternalCall<std::int32_t(std::int32_t, std::int32_t)> s_Call(
        "OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    return s_Call(min, max);
}

void Random::set_seed(std::int32_t seed)
{
    static Kestro::InternalCall<void(std::int32_t)> s_Call("OrvexEngine.Random::set_seed(System.Int32)");
    s_Call(seed);
}
} // namespace OrvexEngine

#define ORVEX_ENGINE_SCRIPT_CLASS(Type, name) KESTRO_CLASS(Type, Kestro::Object, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::MathfInternal, "MathfInternal")
{
    using OrvexEngine::MathfInternal;
    // Abstract and sealed together describe a static class, as C# does in its metadata: no
    // instances and no subclasses. Unlike Mathf below, this class is not flagged public.
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("FloatMinNormal", &MathfInternal::FloatMinNormal);
    c.StaticField("FloatMinDenormal", &MathfInternal::FloatMinDenormal);
    c.StaticField("IsFlushToZeroEnabled", &MathfInternal::IsFlushToZeroEnabled);
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Mathf, "Mathf")
{
    using OrvexEngine::Mathf;
    using Int = std::int32_t;
    c.Flags(Kestro::kClassPublic | Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("Epsilon", &Mathf::Epsilon);
    c.Method<&Mathf::Sin>("Sin");
    c.Method<&Mathf::Cos>("Cos");
    c.Method<&Mathf::Pow>("Pow");
    c.Method<&Mathf::Log>("Log");
    c.Method<&Mathf::Sqrt>("Sqrt");
    // The cast picks one C++ overload, since the bare name is ambiguous. Both are registered under
    // one script name and differ in their parameter types.
    c.Method<static_cast<float (*)(float)>(&Mathf::Abs)>("Abs");
    c.Method<static_cast<Int (*)(Int)>(&Mathf::Abs)>("Abs");
    c.Method<static_cast<float (*)(float, float)>(&Mathf::Min)>("Min");
    c.Method<static_cast<Int (*)(Int, Int)>(&Mathf::Min)>("Min");
    c.Method<static_cast<float (*)(float, float)>(&Mathf::Max)>("Max");
    c.Method<static_cast<Int (*)(Int, Int)>(&Mathf::Max)>("Max");
    c.Method<&Mathf::Ceil>("Ceil");
    c.Method<&Mathf::Floor>("Floor");
    c.Method<&Mathf::CeilToInt>("CeilToInt");
    c.Method<&Mathf::FloorToInt>("FloorToInt");
    c.Method<&Mathf::Round>("Round");
    c.Method<&Mathf::RoundToInt>("RoundToInt");
    c.Method<&Mathf::Sign>("Sign");
    c.Method<static_cast<float (*)(float, float, float)>(&Mathf::Clamp)>("Clamp");
    c.Method<static_cast<Int (*)(Int, Int, Int)>(&Mathf::Clamp)>("Clamp");
    c.Method<&Mathf::Clamp01>("Clamp01");
    c.Method<&Mathf::Lerp>("Lerp");
    c.Method<&Mathf::LerpAngle>("LerpAngle");
    c.Method<&Mathf::Repeat>("Repeat");
    c.Method<&Mathf::InverseLerp>("InverseLerp");
    c.Method<&Mathf::Approximately>("Approximately");
    c.Method<&Mathf::SmoothDamp>("SmoothDamp");
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Random, "Random")
{
    using OrvexEngine::Random;
    using Int = std::int32_t;
    c.Flags(Kestro::kClassPublic | Kestro::kClassSealed);
    c.Method<static_cast<float (*)(float, float)>(&Random::Range)>("Range");
    c.Method<static_cast<Int (*)(Int, Int)>(&Random::Range)>("Range");
    c.Method<&Random::RandomRangeInt>("RandomRangeInt");
    c.Method<&Random::set_seed>("set_seed");
}

#undef ORVEX_ENGINE_SCRIPT_CLASS
