/*
 * Turns wind zones into animation values for trees. The manager's update sums the zones, gives
 * each wind marked as used the sum as a target direction and strength, then advances that wind to
 * the new time. Advancing runs random gusts, eases direction and strength towards the target, and
 * uses the combined strength to sample ten-point curves from the parameter array into the output
 * vectors. The target is set before the advance because its transition starts at the previous
 * update time. The random state is shared, so the order in which winds advance affects the gusts
 * each one gets.
 */
#include "Runtime/Renderers/TreeWind.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TreeWindDetail
{
// xorshift128, shared by every wind.
UInt32 s_X = 0, s_Y = 1, s_Z = 0x6C078966U, s_W = 0x714ACB3FU;

TreeWindManager* s_Manager = nullptr;
// Created on first use by GetTreeWindZones and deleted by CleanupTreeWind.
dynamic_array<TreeWindZone>* s_Zones = nullptr;

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0F ? v / length : Vector3f(0, 0, 0);
}

Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}

// S-curve over 0 to 1 that does not quite reach its ends: 0 gives about 0.0025, 0.5 gives 0.5 and
// 1 gives about 0.9975.
float Sigmoid(double x)
{
    return float(1.0 / (1.0 + std::exp(-(6.0 * x - 6.0 * (1.0 - x)))));
}

// The option byte of a parameter (byte 0 is the lowest in memory).
UInt8 OptionByte(float parameter, int byte)
{
    UInt8 bytes[4];
    std::memcpy(bytes, &parameter, 4);
    return bytes[byte];
}

void InitializeTreeWind(void*)
{
    const char* const names[] = {"_ST_WindVector",           "_ST_WindGlobal",      "_ST_WindBranch",
                                 "_ST_WindBranchTwitch",     "_ST_WindBranchWhip",  "_ST_WindBranchAnchor",
                                 "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple",
                                 "_ST_WindLeaf1Tumble",      "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple",
                                 "_ST_WindLeaf2Tumble",      "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple",
                                 "_ST_WindAnimation",        "_WindEnabled"};
    for (const char* name : names)
        FastPropertyName::AssignID(name);
    // A repeated call keeps the existing manager and the winds it holds.
    if (s_Manager == nullptr)
        s_Manager = ORVEX_NEW(TreeWindManager, kMemRenderer)();
}

void CleanupTreeWind(void*)
{
    ORVEX_DELETE(s_Manager, kMemRenderer);
    // Both pointers go back to null so that a later initialization, or a later request for the
    // zones, creates them afresh.
    s_Manager = nullptr;
    ORVEX_DELETE(s_Zones, kMemRenderer);
    s_Zones = nullptr;
}

const RuntimeInitializeAndCleanup s_Registration(&InitializeTreeWind, &CleanupTreeWind, 0);
} // namespace TreeWindDetail

float TreeWind::NextRandom()
{
    using namespace TreeWindDetail;
    const UInt32 t = s_X ^ (s_X << 11);
    s_X = s_Y;
    s_Y = s_Z;
    s_Z = s_W;
    s_W = s_W ^ (s_W >> 19) ^ t ^ (t >> 8);
    // The low 23 bits times about 2^-23 give a value from 0 to 1.
    return float(s_W & 0x7FFFFF) * 1.1920930e-7F;
}

// Restarts the sequence for every wind at once, from the same state the program starts with.
void TreeWind::ResetRandom()
{
    using namespace TreeWindDetail;
    s_X = 0;
    s_Y = 1;
    s_Z = 0x6C078966U;
    s_W = 0x714ACB3FU;
}

// The parameters are copied, so the source array must hold at least as many floats as m_Parameters
// but need not outlive the call.
TreeWind::TreeWind(const float* parameters)
{
    std::memcpy(m_Parameters, parameters, sizeof(m_Parameters));
    for (Vector4f& output : m_Outputs)
        output = Vector4f(0, 0, 0, 0);
}

float TreeWind::SampleCurve(int c, float blend) const
{
    const int i = int(9.0F * blend);
    int first = i, second = i + 1;
    float weight = 9.0F * blend - float(i);
    if (i >= 9)
    {
        // A blend of 1 gives i = 9, where entry 10 would already lie outside this curve.
        first = second = 9;
        weight = 0.0F;
    }
    else if (i < 0)
    {
        first = second = 0;
        weight = 0.0F;
    }
    return m_Parameters[c + first] * (1.0F - weight) + m_Parameters[c + second] * weight;
}

void TreeWind::SetTarget(const Vector3f& direction, float strength)
{
    const double t0 = m_LastUpdateTime;
    const float* p = m_Parameters;
    // An unchanged target leaves a running transition alone, which matters because the manager
    // sets the target before each advance.
    if (direction.x != m_TargetDirection.x || direction.y != m_TargetDirection.y || direction.z != m_TargetDirection.z)
    {
        m_TargetDirection = direction;
        m_DirectionChangeStart = t0;
        // e is 0 for the same direction and 1 for the opposite one, so a turn takes between half
        // of p[1] and all of it. A right angle gives e = 0.5 and 0.75 * p[1].
        const float e = 1.0F - (Dot(m_CurrentDirection, direction) + 1.0F) * 0.5F;
        m_DirectionChangeEnd = t0 + e * p[1] + (1.0F - e) * p[1] * 0.5F;
        m_PreviousDirection = m_CurrentDirection;
        // Opposite directions cancel out here and leave a zero middle direction.
        m_MiddleDirection = TreeWindDetail::NormalizeOrZero((direction + m_CurrentDirection) * 0.5F);
    }
    if (strength != m_TargetStrength)
    {
        m_StrengthChangeStart = t0;
        // Timed like the turn: a change from 0.2 to 0.6 gives f = 0.4 and takes 0.7 * p[0].
        const float f = std::fabs(strength - m_CurrentStrength);
        m_StrengthChangeEnd = t0 + p[0] * f + p[0] * 0.5F * (1.0F - f);
        m_PreviousStrength = m_CurrentStrength;
        m_TargetStrength = strength;
    }
}

void TreeWind::UpdateGusts(double t, float dt)
{
    using TreeWindDetail::Sigmoid;
    const float* p = m_Parameters;
    // A gust can start once the last one has fallen or while it holds, but not while it rises or
    // falls.
    if (t > m_GustFallEnd || (t > m_GustRiseEnd && t < m_GustHoldEnd))
    {
        const float r = NextRandom();
        // For a positive dt this is 1 - r < p[326] / 100, a percentage chance per call. With dt at
        // 0 both sides are 0 and no gust starts.
        if (dt * (1.0F - r) < p[326] * dt * 0.01F)
        {
            const float r1 = NextRandom();
            m_GustStart = t;
            // Starting from the current value lets a gust that begins during a hold carry on
            // without a jump.
            m_GustStartValue = m_CurrentGust;
            // The cap keeps strength plus gust from exceeding 1 at the present strength.
            m_GustTarget = std::min(p[327] * r1 + p[328] * (1.0F - r1), 1.0F - m_CurrentStrength);
            const float u = std::fabs(float(m_GustTarget) - m_CurrentStrength);
            const float v = p[0] * u + p[0] * 0.5F * (1.0F - u);
            const float r2 = NextRandom();
            // The rise lasts between v and 2v, scaled by p[331] when the gust grows and by p[332]
            // when it shrinks.
            m_GustRiseEnd = t + (m_GustTarget > m_CurrentGust ? p[331] : p[332]) * (v * r2 + 2.0F * v * (1.0F - r2));
            const float r3 = NextRandom();
            m_GustHoldEnd = m_GustRiseEnd + p[329] * r3 + p[330] * (1.0F - r3);
            const float r4 = NextRandom();
            m_GustFallEnd = m_GustHoldEnd + p[332] * (2.0F * v * r4 + 3.0F * v * (1.0F - r4));
        }
    }
    // Between the end of the rise and the end of the hold neither branch runs, and the gust keeps
    // its value.
    if (t < m_GustRiseEnd)
    {
        const double x = (t - m_GustStart) / (m_GustRiseEnd - m_GustStart);
        const float s = Sigmoid(x);
        m_CurrentGust = float(m_GustTarget * s + m_GustStartValue * (1.0F - s));
    }
    else if (t > m_GustHoldEnd && m_GustFallEnd > 0.0 && m_GustFallEnd > m_GustHoldEnd)
    {
        const double x = (t - m_GustHoldEnd) / (m_GustFallEnd - m_GustHoldEnd);
        // Past the end of the fall x exceeds 1 and this turns negative for a positive target; the
        // clamp below then holds the gust at 0.
        m_CurrentGust = float(m_GustTarget * (1.0 - (0.5 * x + 0.5 * Sigmoid(x))));
    }
    m_CurrentGust = std::clamp(m_CurrentGust, 0.0F, 1.0F);
}

void TreeWind::Advance(bool enabled, double t)
{
    // A last update time of -1 means there is no earlier update to measure from, so nothing moves
    // on the first step.
    const float dt = m_LastUpdateTime == -1.0 ? 0.0F : float(t - m_LastUpdateTime);
    m_LastUpdateTime = t;
    Vector4f* o = m_Outputs;
    if (!enabled)
    {
        // Saved before the loop clears the outputs, because the anchor's length is kept while the
        // wind is disabled.
        const float anchorLength = o[kWindBranchAnchor].w;
        for (Vector4f& output : m_Outputs)
            output = Vector4f(0, 0, 0, 0);
        o[kWindVector] = Vector4f(1, 0, 0, 0);
        o[kWindGlobal] = Vector4f(0, 0, 1, 1);
        o[kWindLeaf1Ripple].z = 1.0F;
        o[kWindLeaf2Ripple].z = 1.0F;
        o[kWindFrondRipple] = Vector4f(0, 0, 0, 1);
        o[kWindBranchAnchor].w = anchorLength;
        return;
    }
    // Gusts run before the strength is eased, so they see the strength of the previous advance.
    if (m_GustsEnabled)
        UpdateGusts(t, dt);

    // Direction: ease from the previous direction through the middle one to the target.
    {
        const double span = m_DirectionChangeEnd - m_DirectionChangeStart;
        const float h = span == 0.0 ? 1.0F : std::clamp(float((t - m_DirectionChangeStart) / span), 0.0F, 1.0F);
        // Half linear, half smoothstep: h = 0.25 gives l of about 0.203, some 41% of the way from
        // the previous direction to the middle one.
        const float l = 0.5F * h + 0.5F * h * h * (3.0F - 2.0F * h);
        const Vector3f direction = l < 0.5F
                                       ? TreeWindDetail::Lerp(m_PreviousDirection, m_MiddleDirection, 2.0F * l)
                                       : TreeWindDetail::Lerp(m_MiddleDirection, m_TargetDirection, 2.0F * (l - 0.5F));
        m_CurrentDirection = TreeWindDetail::NormalizeOrZero(direction);
    }
    {
        const double span = m_StrengthChangeEnd - m_StrengthChangeStart;
        const float a = span == 0.0 ? 0.0F : std::clamp(float((t - m_StrengthChangeStart) / span), 0.0F, 1.0F);
        const float s = a * a * (3.0F - 2.0F * a);
        m_CurrentStrength = m_TargetStrength * s + m_PreviousStrength * (1.0F - s);
    }
    // Kept within 0 to 1, the range the curves cover.
    const float b = std::max(std::min(m_CurrentStrength + m_CurrentGust, 1.0F), 0.0F);
    const float* p = m_Parameters;
    const Vector3f& d = m_CurrentDirection;
    m_Accumulated[0] += dt * p[320] * d.x * b;
    m_Accumulated[1] += dt * p[320] * d.y * b;
    // The curves at 4, 14, up to 94 are speeds. Summing speed times dt lets a change in strength
    // alter the pace of a phase without making the phase itself jump.
    for (int k = 0; k < 10; ++k)
    {
        m_Deltas[k] = dt * SampleCurve(4 + 10 * k, b);
        m_Phases[k] += m_Deltas[k];
    }
    auto curve = [&](int c) { return SampleCurve(c, b); };
    const float* phase = m_Phases;

    o[kWindVector] = Vector4f(d.x, d.y, d.z, b);
    o[kWindGlobal] = Vector4f(phase[0], curve(106), p[104] == 0.0F ? 1.0F : 1.0F / p[104], p[105]);
    o[kWindBranch] = Vector4f(phase[1], curve(126), phase[2], curve(159));
    o[kWindBranchTwitch] = Vector4f(p[157], p[158], p[190], p[191]);
    o[kWindBranchWhip].x = curve(146);
    o[kWindBranchWhip].y = curve(179);
    {
        const Vector3f n = TreeWindDetail::NormalizeOrZero(Vector3f(d.x, d.y + p[2], d.z));
        const Vector3f anchor = Vector3f(p[333], p[334], p[335]) + p[3] * n * p[336];
        // The anchor is stored as a unit direction with its length in w: (0, 3, 4) becomes (0,
        // 0.6, 0.8, 5).
        const float length = Magnitude(anchor);
        o[kWindBranchAnchor] = length == 0.0F
                                   ? Vector4f(0, 0, 0, 0)
                                   : Vector4f(anchor.x / length, anchor.y / length, anchor.z / length, length);
    }
    // These parameters hold packed option bytes, not numbers; a nonzero byte scales the matching
    // adherence by p[336].
    const bool optionA = TreeWindDetail::OptionByte(p[337], 3) != 0;
    const bool optionB = TreeWindDetail::OptionByte(p[339], 1) != 0;
    o[kWindBranchAdherences].x = curve(116);
    o[kWindBranchAdherences].y = curve(136) * (optionA ? p[336] : 1.0F);
    o[kWindBranchAdherences].z = curve(169) * (optionB ? p[336] : 1.0F);
    o[kWindTurbulences].x = p[156];
    o[kWindTurbulences].y = p[189];
    o[kWindLeaf1Ripple].x = phase[3];
    o[kWindLeaf1Ripple].y = curve(192);
    o[kWindLeaf1Ripple].z = p[247];
    o[kWindLeaf1Tumble] = Vector4f(phase[4], curve(202), curve(212), curve(222));
    const float kEpsilon = 1.1920929e-7F; // 2^-23
    o[kWindLeaf1Twitch].x = curve(232);
    // Curve 54 is also the speed behind phase[5]; a speed near zero gives 0 instead of a huge
    // quotient. Curve 84 and phase[8] pair up the same way below.
    o[kWindLeaf1Twitch].y = curve(54) < kEpsilon ? 0.0F : 10.0F * p[242] / curve(54);
    o[kWindLeaf1Twitch].z = phase[5];
    o[kWindLeaf2Ripple].x = phase[6];
    o[kWindLeaf2Ripple].y = curve(248);
    o[kWindLeaf2Ripple].z = p[303];
    o[kWindLeaf2Tumble] = Vector4f(phase[7], curve(258), curve(268), curve(278));
    o[kWindLeaf2Twitch].x = curve(288);
    o[kWindLeaf2Twitch].y = curve(84) < kEpsilon ? 0.0F : 10.0F * p[298] / curve(84);
    o[kWindLeaf2Twitch].z = phase[8];
    o[kWindFrondRipple] = Vector4f(phase[9], curve(304), p[314], p[315]);
}

// --- Zones and the manager ------------------------------------------------------------------------

dynamic_array<TreeWindZone>& GetTreeWindZones()
{
    using TreeWindDetail::s_Zones;
    if (s_Zones == nullptr)
        s_Zones = ORVEX_NEW(dynamic_array<TreeWindZone>, kMemRenderer)(kMemRenderer);
    return *s_Zones;
}

// Mode 0 zones blow along their own forward axis everywhere and ignore the bounds. For another
// mode, zones push away from their position at full strength, with no falloff, when the box is
// within their radius.
Vector3f SumWindZones(const AABB& bounds, int mode)
{
    Vector3f sum(0, 0, 0);
    for (const TreeWindZone& zone : GetTreeWindZones())
    {
        if (zone.mode != mode)
            continue;
        if (mode == 0)
        {
            sum = sum +
                  TreeWindDetail::NormalizeOrZero(RotateVectorByQuat(zone.rotation, Vector3f(0, 0, 1))) * zone.strength;
            continue;
        }
        // Distance from the zone to the box, 0 inside.
        const Vector3f low = bounds.m_Center - bounds.m_Extent;
        const Vector3f high = bounds.m_Center + bounds.m_Extent;
        const Vector3f closest(std::clamp(zone.position.x, low.x, high.x), std::clamp(zone.position.y, low.y, high.y),
                               std::clamp(zone.position.z, low.z, high.z));
        const float distanceSquared = SqrMagnitude(zone.position - closest);
        // Skips a zone whose radius does not reach the box: radius 2 at distance 3 gives 1 - 9/4 =
        // -1.25.
        if (1.0F - distanceSquared / (zone.radius * zone.radius) <= 0.0F)
            continue;
        // The push aims halfway between the centre of the box and its top.
        const Vector3f target(bounds.m_Center.x, bounds.m_Center.y + bounds.m_Extent.y * 0.5F, bounds.m_Center.z);
        sum = sum + TreeWindDetail::NormalizeOrZero(target - zone.position) * zone.strength;
    }
    return sum;
}

namespace TreeWindDetail
{
void SetTargetFrom(TreeWind& wind, const Vector3f& w)
{
    const float length = Magnitude(w);
    // With almost no wind the old direction stays and only the strength eases to 0, which also
    // avoids dividing by zero.
    if (length <= 0.000001F)
        wind.SetTarget(wind.GetTargetDirection(), 0.0F);
    else
        wind.SetTarget(w / length, length);
}
} // namespace TreeWindDetail

void TreeWindManager::Update(double time)
{
    // The global sum is tagged with the time of the previous update and reused while that time
    // stays the same.
    if (m_LastUpdateTime != m_GlobalWindTime)
    {
        m_GlobalWind = SumWindZones(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 0);
        m_GlobalWindTime = m_LastUpdateTime;
    }
    for (SharedWind& shared : m_Shared)
    {
        if (!shared.used)
        {
            // Keeping the clock current means a wind that is used again advances by one interval,
            // not by the whole time it was idle.
            shared.wind->SetLastUpdateTime(time);
            continue;
        }
        TreeWindDetail::SetTargetFrom(*shared.wind, m_GlobalWind);
        shared.wind->Advance(true, time);
        // The mark lasts for one update; a wind must be marked again to advance in the next.
        shared.used = false;
    }
    for (LocalWind& local : m_Local)
    {
        if (!local.used)
        {
            local.wind->SetLastUpdateTime(time);
            continue;
        }
        // A local wind adds the mode 1 zones that reach its own bounds to the global wind.
        TreeWindDetail::SetTargetFrom(*local.wind, m_GlobalWind + SumWindZones(local.bounds, 1));
        local.wind->Advance(true, time);
        local.used = false;
    }
    m_LastUpdateTime = time;
}

// Null before InitializeTreeWind has run and after CleanupTreeWind.
TreeWindManager* GetTreeWindManager()
{
    return TreeWindDetail::s_Manager;
}
