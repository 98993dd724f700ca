/*
 * Keeps the stored 2D physics settings within usable ranges and passes them on to where they take
 * effect. Gravity goes to the Box2D world in PostLoad, and the solver tolerances go to one shared
 * record that WriteTunables fills. CheckConsistency corrects fields without passing them on, so it
 * has to run before PostLoad for the record to hold the corrected values. The layer matrix is read
 * straight from the object and needs no such push.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/Serialize/ConversionRegistries.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

#include <box2d/box2d.h>

ORVEX_IMPLEMENT_CLASS(Physics2DSettings, Physics2DSettings, &Physics2DSettings::InitializeClass, nullptr,
                      &Physics2DSettings::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(Physics2DSettings)

namespace Physics2DSettingsDetail
{
constexpr float kDegreesToRadians = 0.017453292F;
// The lower bound is above zero, so a clamped tolerance can be neither zero nor negative.
constexpr float kTunableMin = 0.0001F;
constexpr float kTunableMax = 1000000.0F;

// One record for the whole process, all zero until the first settings object is constructed.
Physics2DTunables s_Tunables = {};

float Clamp(float value, float low, float high)
{
    // NaN falls to the low end: a stored tolerance is never left unusable.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}
} // namespace Physics2DSettingsDetail

// The reference is to the live record, so a caller that keeps it sees later changes.
const Physics2DTunables& GetPhysics2DTunables()
{
    return Physics2DSettingsDetail::s_Tunables;
}

Physics2DSettings& GetPhysics2DSettings()
{
    return *static_cast<Physics2DSettings*>(GetManagerFromTable(Physics2DSettings::kManagerTableSlot));
}

Physics2DSettings* GetPhysics2DSettingsIfExists()
{
    return static_cast<Physics2DSettings*>(PeekManagerTable(Physics2DSettings::kManagerTableSlot));
}

void Physics2DSettings::InitializeClass()
{
    // The old name comes first. Transfer asks for this switch under its new name whatever the
    // version, so older data reaches it through this rename.
    RegisterFieldRename("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    GetGlobalCallbacks().didUnloadSceneObjects.Register(&Physics2DWorld::ResetIfEmpty);
    Physics2DWorld::Initialize();
}

void Physics2DSettings::CleanupClass()
{
    // Unregistered before the world goes, so that a later scene unload cannot call into a world
    // already shut down.
    GetGlobalCallbacks().didUnloadSceneObjects.Unregister(&Physics2DWorld::ResetIfEmpty);
    Physics2DWorld::Shutdown();
}

Physics2DSettings::Physics2DSettings(MemoryLabel label) : GlobalGameManager(label), m_LayerCollisionMatrix(label)
{
    // Also overwrites the shared tunables, so constructing another settings object resets them to
    // the defaults.
    InitializeDefaults();
}

void Physics2DSettings::InitializeDefaults()
{
    m_Gravity = Vector2f(0.0F, -9.81F);
    m_DefaultMaterial = PhysicsMaterial2DReference();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0F;
    m_MaxLinearCorrection = 0.2F;
    // Angles are stored in degrees here: 8 becomes about 0.14 radians in the tunables.
    m_MaxAngularCorrection = 8.0F;
    m_MaxTranslationSpeed = 100.0F;
    m_MaxRotationSpeed = 360.0F;
    m_MinPenetrationForPenalty = 0.01F;
    m_BaumgarteScale = 0.2F;
    m_BaumgarteTimeOfImpactScale = 0.75F;
    m_TimeToSleep = 0.5F;
    m_LinearSleepTolerance = 0.01F;
    m_AngularSleepTolerance = 2.0F;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // The new rows hold no defined values until the loop below fills them.
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    for (UInt32& row : m_LayerCollisionMatrix)
        row = 0xFFFFFFFF;
    WriteTunables();
}

void Physics2DSettings::CheckConsistency()
{
    using namespace Physics2DSettingsDetail;
    Super::CheckConsistency();
    m_VelocityIterations = m_VelocityIterations < 1 ? 1 : m_VelocityIterations;
    m_PositionIterations = m_PositionIterations < 1 ? 1 : m_PositionIterations;
    // m_MinPenetrationForPenalty is not in this list because its upper limit is 1: a stored 5
    // becomes 1.
    float* const tolerances[] = {&m_VelocityThreshold,          &m_MaxLinearCorrection, &m_MaxAngularCorrection,
                                 &m_MaxTranslationSpeed,        &m_MaxRotationSpeed,    &m_BaumgarteScale,
                                 &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,         &m_LinearSleepTolerance,
                                 &m_AngularSleepTolerance};
    for (float* value : tolerances)
        *value = Clamp(*value, kTunableMin, kTunableMax);
    m_MinPenetrationForPenalty = Clamp(m_MinPenetrationForPenalty, kTunableMin, 1.0F);
}

void Physics2DSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Without a world the gravity stays in the field, and the tunables are still written.
    if (b2World* world = GetPhysics2DWorld())
    {
        world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
        // Box2D does not wake sleeping bodies when gravity changes, so they would hang in place
        // under the new pull. Zero gravity pulls on nothing and lets them sleep on.
        if (m_Gravity.x != 0.0F || m_Gravity.y != 0.0F)
        {
            for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
            {
                // SetAwake(true) also restarts the body's sleep time.
                if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0F)
                    body->SetAwake(true);
            }
        }
    }
    WriteTunables();
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    m_Gravity = gravity;
    // Assigning the field alone would not reach the world; PostLoad hands it over and wakes the
    // bodies.
    PostLoad(kPostLoadCreatedFromCode);
}

void Physics2DSettings::WriteTunables() const
{
    using namespace Physics2DSettingsDetail;
    Physics2DTunables& t = s_Tunables;
    t.linearSlop = m_MinPenetrationForPenalty;
    t.velocityThreshold = m_VelocityThreshold;
    t.maxLinearCorrection = m_MaxLinearCorrection;
    t.maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    t.maxTranslation = m_MaxTranslationSpeed;
    t.maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    t.maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    // Squares the value already in radians, so it must follow the line above: 360 degrees gives
    // about 6.28, squared about 39.5.
    t.maxRotationSquared = t.maxRotation * t.maxRotation;
    t.baumgarte = m_BaumgarteScale;
    t.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    t.timeToSleep = m_TimeToSleep;
    t.linearSleepTolerance = m_LinearSleepTolerance;
    t.angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
}

UInt32 Physics2DSettings::GetLayerCollisionRow(int a) const
{
    // Stored data may hold fewer than 32 rows: the missing ones collide with every layer.
    return a >= 0 && size_t(a) < m_LayerCollisionMatrix.size() ? m_LayerCollisionMatrix[a] : 0xFFFFFFFF;
}

bool Physics2DSettings::GetIgnoreLayerCollision(int a, int b) const
{
    // The check also keeps the shift below under 32 bits, where it is defined.
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
    {
        ErrorString(
            FormatString("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1));
        return false;
    }
    // Reads row a alone, so the answer is the same both ways round only while the two rows agree.
    // With layers 3 and 5 ignored, row 3 is 0xFFFFFFDF and bit 5 (0x20) gives 0.
    return (GetLayerCollisionRow(a) & (1U << b)) == 0;
}

void Physics2DSettings::IgnoreLayerCollision(int a, int b, bool ignore)
{
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
    {
        ErrorString(
            FormatString("Failed IgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1));
        return;
    }
    // A short stored matrix is filled up first, since the writes below index rows a and b
    // directly. The added rows collide with everything, as they did while absent.
    while (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
        m_LayerCollisionMatrix.push_back(0xFFFFFFFF);
    if (ignore)
    {
        // Both rows change together to keep the matrix symmetric. When a equals b, the two lines
        // touch the same bit.
        m_LayerCollisionMatrix[a] &= ~(1U << b);
        m_LayerCollisionMatrix[b] &= ~(1U << a);
    }
    else
    {
        m_LayerCollisionMatrix[a] |= 1U << b;
        m_LayerCollisionMatrix[b] |= 1U << a;
    }
}
