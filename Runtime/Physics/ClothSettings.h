#pragma once
// The settings of a cloth and their ranges: setters log an out-of-range value (an error without an
// instance ID) and store the nearest value in range, and apply what they store to the kit cloth
// when there is one.
//   ClothSettings settings;
//   settings.SetBendingStiffness(1.5F);   // "value must be smaller than or equal to 1", 1 applied
// The stretching stiffness lies in (0, 1]: a value of 0 or less is logged and replaced by the
// smallest stiffness the cloth takes (kMinimumStretchingStiffness), never 0.

#include "Runtime/Core/Kernel/BaseTypes.h"

namespace physx
{
class PxCloth;
}

class ClothSettings
{
public:
    static constexpr float kMinimumStretchingStiffness = 1e-5F;

    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetDamping(float value);
    void SetFriction(float value);
    void SetCollisionMassScale(float value);
    void SetSleepThreshold(float value);
    void SetSolverFrequency(UInt32 value);
    // The part of its frame's world motion the cloth keeps (1: all of it).
    void SetInertiaScale(float value);

    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    float GetDamping() const { return m_Damping; }
    float GetFriction() const { return m_Friction; }
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    UInt32 GetSolverFrequency() const { return m_SolverFrequency; }
    float GetInertiaScale() const { return m_InertiaScale; }

    // The kit cloth the settings apply to (null: stored only); ApplySettings pushes all of them.
    void SetCloth(physx::PxCloth* cloth) { m_Cloth = cloth; }
    void ApplySettings();

private:
    float m_BendingStiffness = 0.0F;
    float m_StretchingStiffness = 1.0F;
    float m_Damping = 0.0F;
    float m_Friction = 0.5F;
    float m_CollisionMassScale = 0.0F;
    float m_SleepThreshold = 0.1F;
    UInt32 m_SolverFrequency = 120;
    float m_InertiaScale = 1.0F;
    physx::PxCloth* m_Cloth = nullptr;
};
