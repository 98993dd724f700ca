#pragma once
// The wind of trees: from a tree's 344 wind parameters, the time and the scene's wind zones it
// produces the fifteen vectors tree shaders read ("_ST_WindVector" .. "_ST_WindFrondRipple"):
// smoothed changes of direction and strength, random gusts, ten oscillators whose speed follows the
// strength, and per-level curves sampled by strength. The manager advances, once a frame, the
// shared wind of every tree asset used in the frame and the local wind of every tree that has one.
//
//   TreeWind wind(parameters);
//   wind.SetTarget(Vector3f(1, 0, 0), 0.5F);
//   wind.Advance(true, time);
//   const Vector4f* outputs = wind.GetOutputs();   // kTreeWindOutputCount vectors
//
// Main thread only; all winds share one random generator.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

enum TreeWindOutput
{
    kWindVector = 0,
    kWindGlobal,
    kWindBranch,
    kWindBranchTwitch,
    kWindBranchWhip,
    kWindBranchAnchor,
    kWindBranchAdherences,
    kWindTurbulences,
    kWindLeaf1Ripple,
    kWindLeaf1Tumble,
    kWindLeaf1Twitch,
    kWindLeaf2Ripple,
    kWindLeaf2Tumble,
    kWindLeaf2Twitch,
    kWindFrondRipple,
    kTreeWindOutputCount
};

class TreeWind
{
public:
    static constexpr int kParameterCount = 344;

    explicit TreeWind(const float* parameters);

    void SetTarget(const Vector3f& direction, float strength);
    void Advance(bool enabled, double time);

    const Vector4f* GetOutputs() const { return m_Outputs; }
    float GetParameter(int index) const { return m_Parameters[index]; }
    // The strength curve at index c sampled by the blend value (entries c to c + 9).
    float SampleCurve(int c, float blend) const;

    double GetLastUpdateTime() const { return m_LastUpdateTime; }
    void SetLastUpdateTime(double time) { m_LastUpdateTime = time; }
    float GetCurrentStrength() const { return m_CurrentStrength; }
    const Vector3f& GetCurrentDirection() const { return m_CurrentDirection; }
    const Vector3f& GetTargetDirection() const { return m_TargetDirection; }
    float GetTargetStrength() const { return m_TargetStrength; }
    float GetOscillatorPhase(int k) const { return m_Phases[k]; }
    void SetGustsEnabled(bool enabled) { m_GustsEnabled = enabled; }
    float GetCurrentGust() const { return m_CurrentGust; }

    // The process-wide generator's next draw in [0, 1) (shared by all winds).
    static float NextRandom();
    static void ResetRandom();

private:
    void UpdateGusts(double time, float dt);

    float m_Parameters[kParameterCount];
    float m_CurrentStrength = 0.0F;
    Vector3f m_CurrentDirection = Vector3f(1, 0, 0);
    double m_LastUpdateTime = -1.0;
    bool m_GustsEnabled = false;
    float m_CurrentGust = 0.0F;
    double m_GustTarget = 0.0, m_GustStart = 0.0, m_GustStartValue = 0.0;
    double m_GustRiseEnd = 0.0, m_GustHoldEnd = 0.0, m_GustFallEnd = 0.0;
    float m_TargetStrength = 0.0F, m_PreviousStrength = 0.0F;
    double m_StrengthChangeStart = 0.0, m_StrengthChangeEnd = 0.0;
    Vector3f m_TargetDirection = Vector3f(1, 0, 0);
    Vector3f m_MiddleDirection = Vector3f(1, 0, 0);
    Vector3f m_PreviousDirection = Vector3f(1, 0, 0);
    double m_DirectionChangeStart = 0.0, m_DirectionChangeEnd = 0.0;
    float m_Accumulated[2] = {0.0F, 0.0F};
    float m_Deltas[10] = {};
    float m_Phases[10] = {};
    Vector4f m_Outputs[kTreeWindOutputCount];
};

// A wind zone as the wind reads it.
struct TreeWindZone
{
    Vector3f position;
    Quaternionf rotation;
    int mode; // 0 directional, 1 spherical
    float radius;
    float strength;
};

// The zones the scene has (no component fills it yet).
dynamic_array<TreeWindZone>& GetTreeWindZones();
// Direction times strength summed over the zones of the mode that reach the bounds.
Vector3f SumWindZones(const AABB& bounds, int mode);

class TreeWindManager
{
public:
    struct SharedWind
    {
        TreeWind* wind;
        bool used;
    };
    struct LocalWind
    {
        AABB bounds;
        TreeWind* wind;
        bool used;
    };

    // Once a frame with the current time.
    void Update(double time);

    dynamic_array<SharedWind>& GetSharedWinds() { return m_Shared; }
    dynamic_array<LocalWind>& GetLocalWinds() { return m_Local; }

private:
    dynamic_array<SharedWind> m_Shared{kMemRenderer};
    dynamic_array<LocalWind> m_Local{kMemRenderer};
    Vector3f m_GlobalWind = Vector3f(0, 0, 0);
    double m_GlobalWindTime = -1.0;
    double m_LastUpdateTime = 0.0;
};

TreeWindManager* GetTreeWindManager();
