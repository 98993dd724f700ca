#pragma once
// Keyframed curves: time mapped to a value by cubic Hermite segments between keys. Each curve
// keeps the polynomial of the last segment it evaluated (one cache for Evaluate, one for
// EvaluateClamp), so that sampling at nearby times costs a range test and four multiply-adds.
// Evaluating writes the caches: one curve must not be evaluated on two threads at once.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Curves/CurveValueTraits.h"
#include "Runtime/Core/Math/EulerRotation.h"

#include <limits>
#include <type_traits>
#include <utility>

// Wrap modes as a curve stores them (serialized directly).
enum CurveWrapCode : SInt32
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1, // evaluated through the cache
    kCurveWrapClamp = 2,
    kCurveWrapRepeatUncached = 3,
};

// Wrap modes as callers pass them to SetPreInfinity and SetPostInfinity.
enum WrapMode : SInt32
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

// An in or out slope of +infinity in a component makes the segment on that side a step.
template<typename T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl()
        : time(0.0F), value(CurveValueTraits<T>::Zero()), inSlope(CurveValueTraits<T>::Zero()),
          outSlope(CurveValueTraits<T>::Zero())
    {
    }
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(CurveValueTraits<T>::Zero()), outSlope(CurveValueTraits<T>::Zero())
    {
    }
    KeyframeTpl(float inTime, const T& inValue, const T& inInSlope, const T& inOutSlope)
        : time(inTime), value(inValue), inSlope(inInSlope), outSlope(inOutSlope)
    {
    }
};

// The cubic d + u (c + u (b + u a)) with u = time - time of the segment [time, timeEnd).
template<typename T>
struct AnimationCurveCache
{
    SInt32 index; // the segment's left key
    float time;
    float timeEnd;
    T coeff[4]; // a, b, c, d

    AnimationCurveCache() { Invalidate(); }

    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
        timeEnd = -std::numeric_limits<float>::infinity();
        for (T& c : coeff)
            c = CurveValueTraits<T>::Zero();
    }
    bool Contains(float t) const { return t >= time && t < timeEnd; }
    T Evaluate(float t) const
    {
        const float u = t - time;
        return coeff[3] + u * (coeff[2] + u * (coeff[1] + u * coeff[0]));
    }
};

template<typename T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyframeContainer;
    typedef AnimationCurveCache<T> Cache;

    // No keys, clamped on both sides, rotation order ZXY.
    AnimationCurveTpl();

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    // Direct edits must keep the keys sorted by time and call InvalidateCache before evaluating.
    KeyframeContainer& GetKeys() { return m_Curve; }

    void InvalidateCache();
    const Cache& GetEvaluationCache() const { return m_EvaluationCache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // (first key time, last key time), or (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    // Take a WrapMode (0 to 4, larger values clamp) and store its CurveWrapCode.
    void SetPreInfinity(int mode);
    void SetPostInfinity(int mode);
    // Take the CurveWrapCodes themselves, as stored data holds them; unknown codes clamp.
    void SetWrapCodes(SInt32 preInfinity, SInt32 postInfinity);
    SInt32 GetPreInfinity() const { return m_PreInfinity; }
    SInt32 GetPostInfinity() const { return m_PostInfinity; }

    SInt32 GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(SInt32 order) { m_RotationOrder = order; }

    // The value at time with the pre- and post-infinity wrap modes (float curves).
    template<typename U = T>
        requires std::is_same_v<U, float>
    float Evaluate(float time)
    {
        if (m_Curve.size() == 1)
            return m_Curve[0].value;
        if (m_EvaluationCache.Contains(time))
            return m_EvaluationCache.Evaluate(time);
        return EvaluateAndCache<U>(time);
    }

    // The value at time, held at the first and last key values outside the keys. Quaternion
    // results are not normalised. Without keys: zero.
    T EvaluateClamp(float time);

    // Inserts the key in time order and gives its index, or -1 when a key has exactly that time.
    int AddKey(const Keyframe& key);
    // Drops keys whose time or value has an infinite or NaN component (slopes may be infinite).
    void RemoveInvalidKeys();
    // The key that starts the segment holding time, or -1 at or outside the key range.
    int FindSegmentIndex(float time) const;
    // The key nearest in time (the earlier one on a tie); -1 without keys.
    int FindClosestKeyIndex(float time) const;

    // Replaces destination's keys by this curve's keys between start and end (with interpolated
    // keys at the ends), moved to start at time 0. False when there is no such range.
    bool CopyRange(AnimationCurveTpl& destination, float start, float end) const;
    // Adds a key at time with the first key's value and smooths both ends, closing a loop.
    void AddLoopKey(float time);
    // Sets the key's in and out slope to a weighted blend of the slopes towards its neighbours.
    void SmoothTangents(int index, float weight);

    // Negates the last key when it lies in the other hemisphere from the one before it.
    template<typename U = T>
        requires std::is_same_v<U, Quaternionf>
    void FixLastKeyHemisphere();

private:
    // The float-only members are templates so that instantiating the vector and quaternion
    // curves does not instantiate them.
    template<typename U>
        requires std::is_same_v<U, float>
    float EvaluateAndCache(float time);
    template<typename U>
        requires std::is_same_v<U, float>
    float EvaluateWithoutCache(float time) const;
    float WrapTime(float time) const;
    void FindIndexForSampling(const Cache& cache, float time, int& left, int& right) const;
    void CalculateCacheData(Cache& cache, int left, int right, float timeOffset) const;
    static void SetConstantCache(Cache& cache, int index, float start, float end, const T& value);

    Cache m_EvaluationCache;
    Cache m_ClampCache;
    KeyframeContainer m_Curve;
    SInt32 m_PreInfinity;
    SInt32 m_PostInfinity;
    SInt32 m_RotationOrder;
};

// A key on the curve between left and right at time; stepped components keep the left value and
// get an infinite slope.
template<typename T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, float time);

typedef KeyframeTpl<float> Keyframe;
typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
