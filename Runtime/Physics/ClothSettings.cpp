/*
 * Brings cloth settings into range, stores them, and hands stiffness, damping, friction, solver
 * frequency and inertia scale to the kit cloth while one is attached. The stored values outlast
 * the cloth: without one these setters just store, and after SetCloth a call to ApplySettings
 * gives the same six values to the new cloth. Range errors are logged at the moment of setting,
 * not when the values are applied.
 */
#include "Runtime/Physics/ClothSettings.h"

#include "Platform/PhysX/PxCloth.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

namespace ClothSettingsDetail
{
// [0, 1], logging what is out of it.
float ClampUnit(float value)
{
    // Both limits belong to the range: 0 and 1 pass without a log, while 1.5 is logged and becomes
    // 1.
    if (value < 0.0F)
    {
        ErrorString("value must be greater than or equal to 0");
        return 0.0F;
    }
    if (value > 1.0F)
    {
        ErrorString("value must be smaller than or equal to 1");
        return 1.0F;
    }
    return value;
}

// There is no upper limit: -2 is logged and becomes 0, 250 passes unchanged.
float ClampNonNegative(float value)
{
    if (value < 0.0F)
    {
        ErrorString("value must be greater than or equal to 0");
        return 0.0F;
    }
    return value;
}
} // namespace ClothSettingsDetail

void ClothSettings::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClothSettingsDetail::ClampUnit(value);
    // The cloth gets the clamped member, not the argument, so it agrees with what the getter
    // returns.
    if (m_Cloth != nullptr)
        m_Cloth->setBendingStiffness(m_BendingStiffness);
}

void ClothSettings::SetStretchingStiffness(float value)
{
    // The test is negated so that NaN, which fails every ordered comparison, also ends at the
    // minimum; value <= 0 would let it through.
    if (!(value > 0.0F))
    {
        // Its range is (0, 1]: a stiffness of 0 would let the cloth fall apart.
        ErrorString("value must be greater than 0");
        value = kMinimumStretchingStiffness;
    }
    else if (value > 1.0F)
    {
        ErrorString("value must be smaller than or equal to 1");
        value = 1.0F;
    }
    m_StretchingStiffness = value;
    if (m_Cloth != nullptr)
        m_Cloth->setStretchStiffness(m_StretchingStiffness);
}

void ClothSettings::SetDamping(float value)
{
    m_Damping = ClothSettingsDetail::ClampUnit(value);
    if (m_Cloth != nullptr)
        m_Cloth->setDamping(m_Damping);
}

void ClothSettings::SetFriction(float value)
{
    m_Friction = ClothSettingsDetail::ClampUnit(value);
    if (m_Cloth != nullptr)
        m_Cloth->setFriction(m_Friction);
}

void ClothSettings::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClothSettingsDetail::ClampNonNegative(value);
}

void ClothSettings::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClothSettingsDetail::ClampNonNegative(value);
}

void ClothSettings::SetSolverFrequency(UInt32 value)
{
    // The value is unsigned, so 0 is the one input that can fail here.
    if (value < 1)
    {
        ErrorString("value must be greater than or equal to 1");
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_Cloth != nullptr)
        m_Cloth->setSolverFrequency(m_SolverFrequency);
}

void ClothSettings::SetInertiaScale(float value)
{
    m_InertiaScale = value;
    if (m_Cloth != nullptr)
        m_Cloth->setInertiaScale(value);
}

void ClothSettings::ApplySettings()
{
    // SetCloth by itself pushes nothing, so ClothSimulation::Build calls this right after it.
    if (m_Cloth == nullptr)
        return;
    m_Cloth->setInertiaScale(m_InertiaScale);
    m_Cloth->setBendingStiffness(m_BendingStiffness);
    m_Cloth->setStretchStiffness(m_StretchingStiffness);
    m_Cloth->setDamping(m_Damping);
    m_Cloth->setFriction(m_Friction);
    m_Cloth->setSolverFrequency(m_SolverFrequency);
}
