#pragma once
// Scalar math for scripts (OrvexEngine.Mathf) and random numbers from the engine's one global
// generator (OrvexEngine.Random). Script code compares what these return, so each rule is exact:
// ties round to the even neighbour, Approximately compares relative to the larger magnitude with
// a floor of 8 * Epsilon, SmoothDamp never passes its target.
//
//   float heading = Mathf::LerpAngle(from, to, Mathf::Clamp01(elapsed / duration));
//   position = Mathf::SmoothDamp(position, goal, velocity, 0.3F, 1e6F, deltaTime);
//   std::int32_t tile = Random::Range(0, tileCount);   // 0 to tileCount - 1

#include "Platform/Kestro/Object.h"

#include <cstdint>

namespace OrvexEngine
{
// The float limits Mathf::Epsilon is chosen from.
struct MathfInternal : Kestro::Object
{
    static float FloatMinNormal;   // 1.17549435e-38, bit pattern 0x00800000
    static float FloatMinDenormal; // 1.401298e-45, bit pattern 0x00000001
    static bool IsFlushToZeroEnabled;
};

struct Mathf : Kestro::Object
{
    // The smallest normal float when the device flushes subnormals to zero (it does), else the
    // smallest subnormal one.
    static float Epsilon;

    // Through double precision and back.
    static float Sin(float f);
    static float Cos(float f);
    static float Pow(float f, float p);
    // ln f / ln p.
    static float Log(float f, float p);

    static float Sqrt(float f);
    static float Abs(float f);
    // The most negative integer is its own absolute value.
    static std::int32_t Abs(std::int32_t value);
    // a when a < b (a > b for Max), else b: NaN in a gives b, NaN in b gives b.
    static float Min(float a, float b);
    static float Max(float a, float b);
    static std::int32_t Min(std::int32_t a, std::int32_t b);
    static std::int32_t Max(std::int32_t a, std::int32_t b);

    static float Ceil(float f);
    static float Floor(float f);
    static std::int32_t CeilToInt(float f);
    static std::int32_t FloorToInt(float f);
    // Nearest integer, ties to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2.
    static float Round(float f);
    static std::int32_t RoundToInt(float f);
    // -1 for negative numbers and NaN, 1 otherwise (zero included).
    static float Sign(float f);

    static float Clamp(float value, float min, float max);
    static std::int32_t Clamp(std::int32_t value, std::int32_t min, std::int32_t max);
    static float Clamp01(float value);
    static float Lerp(float a, float b, float t);
    // Along the shorter way round the circle: LerpAngle(350, 10, 0.5) is 360.
    static float LerpAngle(float a, float b, float t);
    static float Repeat(float t, float length);
    // 0 when a equals b.
    static float InverseLerp(float a, float b, float value);
    static bool Approximately(float a, float b);
    // Critically damped approach to target within about smoothTime (at least 0.0001), at most
    // maxSpeed; a step that would pass the target ends on it with velocity 0.
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime);
};

struct Random : Kestro::Object
{
    // A draw between min and max, both ends included.
    static float Range(float min, float max);
    // A draw from min to max - 1 (from max + 1 to min when min > max); min when they are equal,
    // without advancing the generator.
    static std::int32_t Range(std::int32_t min, std::int32_t max);
    // The internal call behind the integer Range.
    static std::int32_t RandomRangeInt(std::int32_t min, std::int32_t max);
    // Restarts the engine's generator from a seed: the same seed gives the same draws.
    static void set_seed(std::int32_t seed);
};
} // namespace OrvexEngine
