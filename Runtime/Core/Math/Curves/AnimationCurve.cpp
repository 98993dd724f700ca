/*
 * Evaluates and edits keyframed curves of floats, vectors and quaternions, treating the span
 * between two keys as a cubic Hermite segment per component. The caching samplers find the keys
 * around a time, turn them into polynomial coefficients and keep these with the time span they
 * cover; the cached key index is also the starting hint of the next search. Keys must stay sorted
 * by time, because the lookups are binary searches. Whatever changes keys or wrap codes has to
 * invalidate both caches, or old coefficients would keep answering.
 */
#include "Runtime/Core/Math/Curves/AnimationCurve.h"

#include "Runtime/Core/Math/MathUtility.h"

#include <algorithm>
#include <cmath>

namespace AnimationCurveImpl
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Only +infinity marks a step; -infinity is an ordinary (if steep) slope.
inline bool IsStepSlope(float slope)
{
    return slope == kInfinity;
}

// Serves types whose traits set kStepsWholeValue: one stepped component then holds the whole
// value, so that components of one value do not move separately.
template<typename T>
bool AnyComponentStepped(const T& outSlope, const T& inSlope)
{
    typedef CurveValueTraits<T> Traits;
    for (int i = 0; i < Traits::kComponents; ++i)
    {
        if (IsStepSlope(Traits::Component(outSlope, i)) || IsStepSlope(Traits::Component(inSlope, i)))
            return true;
    }
    return false;
}

// Here s runs from 0 to 1 over the segment, and m1 and m2 are slopes already multiplied by its
// length. At s = 0.5 the four weights are 0.5, 0.125, -0.125 and 0.5, so 0 to 10 with flat slopes
// gives 5.
inline float HermiteValue(float s, float leftValue, float m1, float m2, float rightValue)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    return leftValue * (2.0F * s3 - 3.0F * s2 + 1.0F) + m1 * (s3 - 2.0F * s2 + s) + m2 * (s3 - s2) +
           rightValue * (3.0F * s2 - 2.0F * s3);
}

// Time moved by whole ranges into [first, first + range); a curve whose keys share one time has
// nothing to repeat and stays at its first key.
inline float RepeatTime(float time, float first, float range)
{
    if (!(range > 0.0F))
        return first;
    const float u = time - first;
    // Floor rounds down for negative numbers too, so times before the first key wrap as well. With
    // first 2 and range 4, time 11 gives 2 + (9 - 8) = 3, and time 1 gives 2 + (-1 + 4) = 5.
    return first + (u - range * std::floor(u / range));
}

// Folds time back and forth over the keys with a period of two ranges. With first 0 and range 4,
// time 5 gives e = 1 and so 3, on the way back; time -1 gives e = 3 and so 1.
inline float PingPongTime(float time, float first, float range)
{
    if (!(range > 0.0F))
        return first;
    const float u = time - first;
    const float e = u - 2.0F * range * std::floor(u / (2.0F * range)) - range;
    return first + (range - std::fabs(e));
}

template<typename T>
bool HasNonFiniteComponent(const T& value)
{
    typedef CurveValueTraits<T> Traits;
    for (int i = 0; i < Traits::kComponents; ++i)
    {
        if (IsNonFinite(Traits::Component(value, i)))
            return true;
    }
    return false;
}

// Index of the first key at or after time, or the key count when there is none. For keys at 0, 1,
// 2 and time 1 it gives 1, where FirstKeyAfter gives 2.
template<typename Keyframe>
int FirstKeyNotBefore(const dynamic_array<Keyframe>& keys, float time)
{
    const auto it =
        std::lower_bound(keys.begin(), keys.end(), time, [](const Keyframe& key, float t) { return key.time < t; });
    return static_cast<int>(it - keys.begin());
}

template<typename Keyframe>
int FirstKeyAfter(const dynamic_array<Keyframe>& keys, float time)
{
    const auto it =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& key) { return t < key.time; });
    return static_cast<int>(it - keys.begin());
}
}

template<typename T>
AnimationCurveTpl<T>::AnimationCurveTpl()
    : m_Curve(kMemDynamicArray), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp),
      m_RotationOrder(kRotationOrderDefault)
{
}

template<typename T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_EvaluationCache.Invalidate();
    m_ClampCache.Invalidate();
}

template<typename T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // An empty curve gives a reversed range, start above end, which no real curve can give.
    if (m_Curve.empty())
        return std::make_pair(AnimationCurveImpl::kInfinity, -AnimationCurveImpl::kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve.back().time);
}

// Modes 0 and 2 both repeat, but differ exactly on the last key: the uncached code leaves that
// time alone and gives the last key's value, while the cached one wraps it to the first key. Modes
// outside 0 to 4 clamp.
static SInt32 WrapModeToCurveWrapCode(int mode)
{
    static const SInt32 kCodes[5] = {kCurveWrapRepeatUncached, kCurveWrapClamp, kCurveWrapRepeat, kCurveWrapClamp,
                                     kCurveWrapPingPong};
    return mode >= 0 && mode <= 4 ? kCodes[mode] : kCurveWrapClamp;
}

template<typename T>
void AnimationCurveTpl<T>::SetPreInfinity(int mode)
{
    m_PreInfinity = WrapModeToCurveWrapCode(mode);
    InvalidateCache();
}

// Takes curve wrap codes as they are, where the two setters by mode translate first. The check
// relies on the codes lying in one run from kCurveWrapPingPong to kCurveWrapRepeatUncached.
template<typename T>
void AnimationCurveTpl<T>::SetWrapCodes(SInt32 preInfinity, SInt32 postInfinity)
{
    const auto valid = [](SInt32 code) { return code >= kCurveWrapPingPong && code <= kCurveWrapRepeatUncached; };
    m_PreInfinity = valid(preInfinity) ? preInfinity : kCurveWrapClamp;
    m_PostInfinity = valid(postInfinity) ? postInfinity : kCurveWrapClamp;
    InvalidateCache();
}

template<typename T>
void AnimationCurveTpl<T>::SetPostInfinity(int mode)
{
    m_PostInfinity = WrapModeToCurveWrapCode(mode);
    InvalidateCache();
}

// Finds the last key at or before time (left) and the one after it (right). The curve must have a
// key. The cache is only read for its hint; CalculateCacheData stores the new index.
template<typename T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float time, int& left, int& right) const
{
    const int count = GetKeyCount();
    const int hint = cache.index;
    // Sequential sampling usually lands in the cached segment or one of its next neighbours.
    if (hint >= 0 && hint < count)
    {
        if (m_Curve[hint].time < time)
        {
            for (int i = 0; i < 3; ++i)
            {
                const int candidate = hint + i + 1;
                // The hint lies before time and keys ascend, so the first later key closes the
                // segment. With keys at 0, 1, 2, 3, hint 0 and time 2.5, the third try gives left
                // 2 and right 3.
                if (candidate < count && time < m_Curve[candidate].time)
                {
                    left = hint + i;
                    right = candidate;
                    return;
                }
            }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                const int candidate = hint - i;
                if (candidate >= 0 && m_Curve[candidate].time <= time)
                {
                    left = candidate;
                    right = std::min(candidate + 1, count - 1);
                    return;
                }
            }
        }
    }
    // No usable hint, or the time is too far from it. The clamps make both indices 0 before the
    // first key and both count - 1 from the last key on.
    const int after = AnimationCurveImpl::FirstKeyAfter(m_Curve, time);
    left = std::max(after - 1, 0);
    right = std::min(after, count - 1);
}

// Turns a segment into a cubic in the time since its left key. For 0 to 4 over 2 seconds with flat
// slopes, a = -1, b = 3 and c = d = 0: 2 after one second, 4 after two.
template<typename T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int left, int right, float timeOffset) const
{
    typedef CurveValueTraits<T> Traits;
    const Keyframe& l = m_Curve[left];
    const Keyframe& r = m_Curve[right];
    cache.index = left;
    // The offset moves the span to the caller's unwrapped time. With keys at 0 and 4 repeating,
    // time 9 wraps to 1, the offset is 8 and the span becomes 8 to 12.
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;

    // Keeps the divisions below finite when both indices are the same key or two keys nearly
    // coincide.
    const float dx = std::max(r.time - l.time, 0.0001F);
    const float lengthFactor = 1.0F / (dx * dx);
    const bool wholeValueStepped =
        Traits::kStepsWholeValue && AnimationCurveImpl::AnyComponentStepped(l.outSlope, r.inSlope);
    for (int i = 0; i < Traits::kComponents; ++i)
    {
        const float leftValue = Traits::Component(l.value, i);
        const float outSlope = Traits::Component(l.outSlope, i);
        const float inSlope = Traits::Component(r.inSlope, i);
        float& a = Traits::Component(cache.coeff[0], i);
        float& b = Traits::Component(cache.coeff[1], i);
        float& c = Traits::Component(cache.coeff[2], i);
        float& d = Traits::Component(cache.coeff[3], i);
        d = leftValue;
        if (wholeValueStepped || AnimationCurveImpl::IsStepSlope(outSlope) || AnimationCurveImpl::IsStepSlope(inSlope))
        {
            // With d alone left, the segment holds its left value up to the next key.
            a = b = c = 0.0F;
            continue;
        }
        const float dy = Traits::Component(r.value, i) - leftValue;
        const float d1 = outSlope * dx;
        const float d2 = inSlope * dx;
        a = (d1 + d2 - dy - dy) * lengthFactor / dx;
        b = (dy + dy + dy - d1 - d1 - d2) * lengthFactor;
        c = outSlope;
    }
}

template<typename T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, int index, float start, float end, const T& value)
{
    cache.index = index;
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = CurveValueTraits<T>::Zero();
    cache.coeff[3] = value;
}

// Maps a time outside the keys into their range by the wrap code of that side; times on the first
// or last key stay as they are. The curve must have a key.
template<typename T>
float AnimationCurveTpl<T>::WrapTime(float time) const
{
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    SInt32 mode;
    float bound;
    if (time < first)
    {
        mode = m_PreInfinity;
        bound = first;
    }
    else if (time > last)
    {
        mode = m_PostInfinity;
        bound = last;
    }
    else
    {
        return time;
    }
    if (mode == kCurveWrapClamp)
        return bound;
    if (mode == kCurveWrapPingPong)
        return AnimationCurveImpl::PingPongTime(time, first, last - first);
    // Both repeat codes end here.
    return AnimationCurveImpl::RepeatTime(time, first, last - first);
}

// Computes the Hermite value straight from the keys and leaves the cache as it was, borrowing just
// its hint. It reads the first key unchecked; EvaluateAndCache returns before calling it on an
// empty curve.
template<typename T>
template<typename U>
    requires std::is_same_v<U, float>
float AnimationCurveTpl<T>::EvaluateWithoutCache(float time) const
{
    if (m_Curve.size() == 1)
        return m_Curve[0].value;
    const float wrapped = WrapTime(time);
    int left, right;
    FindIndexForSampling(m_EvaluationCache, wrapped, left, right);
    const Keyframe& l = m_Curve[left];
    const Keyframe& r = m_Curve[right];
    if (AnimationCurveImpl::IsStepSlope(l.outSlope) || AnimationCurveImpl::IsStepSlope(r.inSlope))
        return l.value;
    const float dx = r.time - l.time;
    // Both indices name one key at the end of the curve, where the division below would be by
    // zero.
    if (dx == 0.0F)
        return l.value;
    const float s = (wrapped - l.time) / dx;
    return AnimationCurveImpl::HermiteValue(s, l.value, dx * l.outSlope, dx * r.inSlope, r.value);
}

// Refills the cache for this time without asking whether it already covers it. Ping-pong and the
// uncached repeat go through EvaluateWithoutCache outside the keys; a ping-pong leg that runs
// backwards could not be expressed as a cached segment plus a time offset.
template<typename T>
template<typename U>
    requires std::is_same_v<U, float>
float AnimationCurveTpl<T>::EvaluateAndCache(float time)
{
    const int count = GetKeyCount();
    if (count == 0)
        return 0.0F;
    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    const float range = last - first;
    int left, right;
    if (time >= last)
    {
        if (m_PostInfinity == kCurveWrapRepeat)
        {
            // Rounding in the wrap can land just outside the keys, so the result is held between
            // them.
            const float wrapped = std::clamp(AnimationCurveImpl::RepeatTime(time, first, range), first, last);
            FindIndexForSampling(m_EvaluationCache, wrapped, left, right);
            CalculateCacheData(m_EvaluationCache, left, right, time - wrapped);
        }
        else if (m_PostInfinity == kCurveWrapClamp)
        {
            // The span is open-ended, so one fill holds for whatever time follows the last key.
            SetConstantCache(m_EvaluationCache, count - 1, last, AnimationCurveImpl::kInfinity,
                             m_Curve[count - 1].value);
        }
        else
        {
            return EvaluateWithoutCache<U>(time);
        }
    }
    else if (time >= first)
    {
        FindIndexForSampling(m_EvaluationCache, time, left, right);
        CalculateCacheData(m_EvaluationCache, left, right, 0.0F);
    }
    else
    {
        if (m_PreInfinity == kCurveWrapRepeat)
        {
            const float wrapped = AnimationCurveImpl::RepeatTime(time, first, range);
            FindIndexForSampling(m_EvaluationCache, wrapped, left, right);
            CalculateCacheData(m_EvaluationCache, left, right, time - wrapped);
        }
        else if (m_PreInfinity == kCurveWrapClamp)
        {
            // The constant span begins 1000 before the sampled time, so it has a finite start, and
            // ends at the first key.
            SetConstantCache(m_EvaluationCache, 0, time - 1000.0F, first, m_Curve[0].value);
        }
        else
        {
            return EvaluateWithoutCache<U>(time);
        }
    }
    return m_EvaluationCache.Evaluate(time);
}

// Holds the end values outside the keys whatever the wrap codes say. It has a cache of its own, so
// calls mixed with EvaluateAndCache do not displace each other's segment.
template<typename T>
T AnimationCurveTpl<T>::EvaluateClamp(float time)
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    // A hit answers without looking at the keys, even before the check for an empty curve, so an
    // edit that skipped InvalidateCache would show here as an old value.
    if (m_ClampCache.Contains(time))
        return m_ClampCache.Evaluate(time);
    if (count == 0)
        return CurveValueTraits<T>::Zero();

    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    if (time > last)
    {
        SetConstantCache(m_ClampCache, count - 1, last, AnimationCurveImpl::kInfinity, m_Curve[count - 1].value);
    }
    else if (time < first)
    {
        SetConstantCache(m_ClampCache, 0, time - 1000.0F, first, m_Curve[0].value);
    }
    else
    {
        int left, right;
        FindIndexForSampling(m_ClampCache, time, left, right);
        CalculateCacheData(m_ClampCache, left, right, 0.0F);
    }
    return m_ClampCache.Evaluate(time);
}

// Inserts the key in time order and returns its index: 1.5 into keys at 0, 1, 2 gives 2. If a key
// has exactly this time, that key stays unchanged and the result is -1.
template<typename T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    const int index = AnimationCurveImpl::FirstKeyNotBefore(m_Curve, key.time);
    if (index < GetKeyCount() && m_Curve[index].time == key.time)
        return -1;
    m_Curve.insert(m_Curve.begin() + index, key);
    return index;
}

template<typename T>
void AnimationCurveTpl<T>::RemoveInvalidKeys()
{
    const auto valid = std::remove_if(m_Curve.begin(), m_Curve.end(), [](const Keyframe& key) {
        // Slopes are left out of the test because an infinite slope is valid: it marks a step.
        return IsNonFinite(key.time) || AnimationCurveImpl::HasNonFiniteComponent(key.value);
    });
    m_Curve.erase(valid, m_Curve.end());
    InvalidateCache();
}

// Index of the segment's left key, or -1 on or outside the end keys. A time on an inner key
// belongs to the segment that ends there: keys at 0, 1, 2 and time 1 give 0, where
// FindIndexForSampling gives left 1.
template<typename T>
int AnimationCurveTpl<T>::FindSegmentIndex(float time) const
{
    const int count = GetKeyCount();
    if (count == 0 || time <= m_Curve[0].time || time >= m_Curve[count - 1].time)
        return -1;
    const int index = AnimationCurveImpl::FirstKeyNotBefore(m_Curve, time) - 1;
    return std::clamp(index, 0, count - 2);
}

// A tie goes to the earlier key, so 1.5 between keys at 1 and 2 picks the one at 1. An empty curve
// gives -1.
template<typename T>
int AnimationCurveTpl<T>::FindClosestKeyIndex(float time) const
{
    const int count = GetKeyCount();
    const int index = AnimationCurveImpl::FirstKeyNotBefore(m_Curve, time);
    if (index == count)
        return count - 1;
    if (index == 0)
        return 0;
    if (std::fabs(m_Curve[index].time - time) < std::fabs(m_Curve[index - 1].time - time))
        return index;
    return index - 1;
}

// Replaces the destination's keys with the part from start to end and leaves its wrap codes alone.
// The early false returns do not touch the destination; the last one means that no valid key was
// left.
template<typename T>
bool AnimationCurveTpl<T>::CopyRange(AnimationCurveTpl& destination, float start, float end) const
{
    if (m_Curve.empty())
        return false;
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    const float a = std::clamp(start, first, last);
    const float b = std::clamp(end, first, last);
    // A reversed range would give keys out of time order.
    if (std::fabs(a - b) <= 0.001F || b < a)
        return false;

    int ia = FindClosestKeyIndex(a);
    int ib = FindClosestKeyIndex(b);
    // An end point between keys gets a key interpolated on its segment.
    auto keyAt = [this](float time, int closest) {
        const int segment = FindSegmentIndex(time);
        // On or beyond the end keys there is no segment to interpolate, so the closest key is
        // taken whole.
        if (segment < 0)
            return m_Curve[closest];
        return InterpolateKeyframe(m_Curve[segment], m_Curve[segment + 1], time);
    };

    // The keys are gathered apart and assigned at the end, so the destination may be this very
    // curve.
    KeyframeContainer keys(kMemDynamicArray);
    keys.reserve(std::max(ib - ia + 3, 3));
    if (std::fabs(a - m_Curve[ia].time) <= 0.001F)
    {
        keys.push_back(m_Curve[ia]);
        ++ia;
    }
    else
    {
        keys.push_back(keyAt(a, ia));
        // From here ia is the first key inside the range. With keys at 1 and 2, a start of 1.2 is
        // closest to 1, which lies outside and is skipped; 1.8 is closest to 2, which stays.
        if (a > m_Curve[ia].time)
            ++ia;
    }

    Keyframe lastKey;
    if (std::fabs(b - m_Curve[ib].time) <= 0.001F)
    {
        lastKey = m_Curve[ib];
    }
    else
    {
        lastKey = keyAt(b, ib);
        // The copy below stops before ib, so a closest key that lies inside the range needs ib
        // moved past it.
        if (b > m_Curve[ib].time)
            ++ib;
    }
    // Nothing lies between when both ends fall into one segment.
    if (ia < ib)
        keys.insert(keys.end(), m_Curve.begin() + ia, m_Curve.begin() + ib);
    keys.push_back(lastKey);

    for (Keyframe& key : keys)
        key.time -= start;

    destination.m_Curve.assign(keys.begin(), keys.end());
    destination.RemoveInvalidKeys();
    destination.InvalidateCache();
    return !destination.m_Curve.empty();
}

// Sets both slopes to a blend of the slopes towards the two neighbours: weight 0 averages them, 1
// takes the previous side, -1 the next. Neighbours (0, 0) and (2, 2) around a key (1, 2) give
// slopes 2 and 0, so a tangent of 1.
template<typename T>
void AnimationCurveTpl<T>::SmoothTangents(int index, float weight)
{
    typedef CurveValueTraits<T> Traits;
    const int count = GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;

    // The ends take their neighbour from the other end, as on a looping curve.
    const Keyframe& previous = m_Curve[index == 0 ? count - 2 : index - 1];
    const Keyframe& next = m_Curve[index == count - 1 ? 1 : index + 1];
    Keyframe& key = m_Curve[index];
    const float dtPrevious = key.time - previous.time;
    const float dtNext = next.time - key.time;
    for (int i = 0; i < Traits::kComponents; ++i)
    {
        const float value = Traits::Component(key.value, i);
        // Too small a time gap counts as slope 0 instead of being divided by. This happens at the
        // ends of a curve with two keys, where the neighbour taken from the other end is the key
        // itself.
        const float slopePrevious =
            std::fabs(dtPrevious) > 0.00001F ? (value - Traits::Component(previous.value, i)) / dtPrevious : 0.0F;
        const float slopeNext =
            std::fabs(dtNext) > 0.00001F ? (Traits::Component(next.value, i) - value) / dtNext : 0.0F;
        const float tangent = (1.0F - weight) * 0.5F * slopeNext + (1.0F + weight) * 0.5F * slopePrevious;
        Traits::Component(key.inSlope, i) = tangent;
        Traits::Component(key.outSlope, i) = tangent;
    }
    InvalidateCache();
}

// Closes a loop by repeating the first key's value at the given time, then smooths both ends. If a
// key already has this time, AddKey changes nothing and the smoothing still runs.
template<typename T>
void AnimationCurveTpl<T>::AddLoopKey(float time)
{
    if (m_Curve.empty())
        return;
    const Keyframe& firstKey = m_Curve[0];
    AddKey(Keyframe(time, firstKey.value, firstKey.outSlope, firstKey.outSlope));
    SmoothTangents(0, 0.0F);
    SmoothTangents(GetKeyCount() - 1, 0.0F);
}

// A quaternion and its negation are the same rotation, but blending components between opposite
// signs takes the long way round. Only the last pair is compared, so a caller that appends keys
// has to call this after each one.
template<typename T>
template<typename U>
    requires std::is_same_v<U, Quaternionf>
void AnimationCurveTpl<T>::FixLastKeyHemisphere()
{
    const int count = GetKeyCount();
    if (count < 2)
        return;
    Quaternionf& last = m_Curve[count - 1].value;
    if (Dot(last, m_Curve[count - 2].value) < 0.0F)
        last = -last;
    // Comes after the flip, since the tangent depends on the sign of the value.
    SmoothTangents(count - 1, 0.0F);
}

// Makes a key on the segment that keeps its shape: the value there, with the curve's own
// derivative as both slopes. Times outside the segment, beyond a small tolerance, get the nearer
// key's value.
template<typename T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, float time)
{
    typedef CurveValueTraits<T> Traits;
    const float dx = right.time - left.time;
    // Keys at one time: the left key's value.
    const float s = dx != 0.0F ? (time - left.time) / dx : 0.0F;
    if (s < -0.00001F)
        return KeyframeTpl<T>(time, left.value);
    if (s > 1.00001F)
        return KeyframeTpl<T>(time, right.value);

    KeyframeTpl<T> key;
    key.time = time;
    const bool wholeValueStepped =
        Traits::kStepsWholeValue && AnimationCurveImpl::AnyComponentStepped(left.outSlope, right.inSlope);
    for (int i = 0; i < Traits::kComponents; ++i)
    {
        const float leftValue = Traits::Component(left.value, i);
        const float rightValue = Traits::Component(right.value, i);
        const float outSlope = Traits::Component(left.outSlope, i);
        const float inSlope = Traits::Component(right.inSlope, i);
        float& value = Traits::Component(key.value, i);
        float slope;
        if (AnimationCurveImpl::IsStepSlope(outSlope) || AnimationCurveImpl::IsStepSlope(inSlope))
        {
            value = leftValue;
            // Infinite slopes on both sides keep the two halves stepped once the new key splits
            // the segment.
            slope = AnimationCurveImpl::kInfinity;
        }
        else
        {
            const float m1 = dx * outSlope;
            const float m2 = dx * inSlope;
            value = wholeValueStepped ? leftValue : AnimationCurveImpl::HermiteValue(s, leftValue, m1, m2, rightValue);
            // This is the slope per unit of s, divided by dx below to give it per unit of time.
            // For 0 to 4 over 2 seconds with flat slopes, the middle gives 6 / 2 = 3.
            const float derivative = leftValue * (6.0F * s * s - 6.0F * s) + m1 * (3.0F * s * s - 4.0F * s + 1.0F) +
                                     m2 * (3.0F * s * s - 2.0F * s) + rightValue * (6.0F * s - 6.0F * s * s);
            slope = dx > 1.7453293e-7F ? derivative / dx : 5729578.0F;
        }
        Traits::Component(key.inSlope, i) = slope;
        Traits::Component(key.outSlope, i) = slope;
    }
    return key;
}

template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
// Instantiating the class does not instantiate its member templates, so these two need lines of
// their own. The definitions are in this source file, and other sources can link just the types
// listed here.
template float AnimationCurveTpl<float>::EvaluateAndCache<float>(float);
template void AnimationCurveTpl<Quaternionf>::FixLastKeyHemisphere<Quaternionf>();
template KeyframeTpl<float> InterpolateKeyframe(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
template KeyframeTpl<Vector3f> InterpolateKeyframe(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, float);
template KeyframeTpl<Quaternionf> InterpolateKeyframe(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&,
                                                      float);
