#pragma once
// Physics2DSettings: the project's 2D physics tuning (manager-table slot 16): gravity, solver
// iterations, the solver tolerances, how queries treat triggers and starting overlaps, whether a
// change inside a contact callback stops further callbacks, and the 32 x 32 layer collision matrix
// (row a, bit b set: layers a and b collide). Its class initialiser creates the 2D world
// (Physics2DWorld.h) and its cleanup destroys it.
//
//   if (!GetPhysics2DSettings().GetIgnoreLayerCollision(layerA, layerB)) ...
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"

// The default 2D material, kept as its instance ID: no 2D material class exists here, so the
// reference is only stored and remapped.
struct PhysicsMaterial2DReference
{
    SInt32 instanceID = 0;

    static const char* GetTypeString() { return "PPtr<PhysicsMaterial2D>"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceID(instanceID, transfer);
    }
};

// The solver tolerances as the engine hands them to the solver (angles in radians). The Box2D of
// the system keeps its own tolerances as compile-time constants, so these are what the settings
// ask for; the step reads the iteration counts, and gravity goes to the world.
struct Physics2DTunables
{
    float linearSlop;
    float velocityThreshold;
    float maxLinearCorrection;
    float maxAngularCorrection;
    float maxTranslation;
    float maxTranslationSquared;
    float maxRotation;
    float maxRotationSquared;
    float baumgarte;
    float toiBaumgarte;
    float timeToSleep;
    float linearSleepTolerance;
    float angularSleepTolerance;
};
const Physics2DTunables& GetPhysics2DTunables();

class Physics2DSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(Physics2DSettings)),
        kLayerCount = 32,
    };

    explicit Physics2DSettings(MemoryLabel label);

    static void InitializeClass();
    static void CleanupClass();

    // Every field to its default, the tunables written, every layer colliding with every layer.
    void InitializeDefaults() override;
    // Iteration counts to at least 1, the tolerances into their ranges.
    void CheckConsistency() override;
    // The world takes the gravity (waking the dynamic bodies that feel it) and the tunables are
    // written.
    void PostLoad(int mode) override;

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity);
    int GetVelocityIterations() const { return m_VelocityIterations; }
    int GetPositionIterations() const { return m_PositionIterations; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    // The query and callback switches as tools and tests set them (stored data sets them on load).
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    void SetQueriesStartInColliders(bool startIn) { m_QueriesStartInColliders = startIn; }
    void SetChangeStopsCallbacks(bool stops) { m_ChangeStopsCallbacks = stops; }
    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    float GetMinPenetrationForPenalty() const { return m_MinPenetrationForPenalty; }
    float GetTimeToSleep() const { return m_TimeToSleep; }
    SInt32 GetDefaultMaterialInstanceID() const { return m_DefaultMaterial.instanceID; }

    // True when layers a and b do not collide. A layer outside 0..31 logs "Failed
    // GetIgnoreLayerCollision : layer numbers must be between 0 and 31" and counts as colliding.
    // Rows missing from stored data collide with every layer.
    bool GetIgnoreLayerCollision(int a, int b) const;
    // Sets or clears bit b of row a and bit a of row b; out-of-range layers are refused likewise.
    void IgnoreLayerCollision(int a, int b, bool ignore);
    UInt32 GetLayerCollisionRow(int a) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void WriteTunables() const;

    Vector2f m_Gravity;
    PhysicsMaterial2DReference m_DefaultMaterial;
    int m_VelocityIterations;
    int m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
    dynamic_array<UInt32> m_LayerCollisionMatrix;
};

// The settings of slot 16; they must be loaded.
Physics2DSettings& GetPhysics2DSettings();
// The same, or null before the managers are loaded.
Physics2DSettings* GetPhysics2DSettingsIfExists();

template<typename TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    // Settings of version 1 kept the two query switches under their older names.
    if (transfer.IsVersionAtMost(1))
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
    }
    else
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}
