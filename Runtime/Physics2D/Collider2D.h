#pragma once
// Collider2D: the abstract base of the 2D collider components (class 53). A concrete collider turns
// its shape into Box2D fixtures (CreateFixtures); the base keeps them, decides which body they hang
// on (the nearest active 2D body on the game object or its ancestors, else the world's ground
// body), rebuilds them when the transform hierarchy changes, destroys them with the right contact
// bookkeeping, re-filters them when layers change and follows the effector beside it. Each
// fixture's user data is its collider.
//
// Fixtures exist while the collider is enabled and its game object active; disabling or
// deactivating destroys them, enabling builds them again at the current pose.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

class b2Body;
class b2Fixture;
struct b2FixtureDef;
class Effector2D;
class Rigidbody2D;
struct MessageData;

class Collider2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)

    explicit Collider2D(MemoryLabel label);
    ~Collider2D() override;

    static void InitializeClass();

    // Mode 0 (contacts, queries): the body component of the fixtures' non-static body, else null.
    // Mode 1 (scripts): without such a body, the nearest body component on the game object or its
    // ancestors.
    Rigidbody2D* GetAttachedRigidbody(int mode) const;
    // The body component on the game object (unless excluded), when its game object is active in
    // the hierarchy; else the same on each ancestor, nearest first; else null.
    static Rigidbody2D* FindRigidbody(const Orvex::GameObject& gameObject, const Rigidbody2D* excluded);
    // The body the fixtures hang on and the collider's matrix relative to it.
    void ComputeBodyPose(Matrix4x4f& matrix, b2Body*& body, const Rigidbody2D* excluded) const;
    // Wakes the bodies touching the collider, destroys its fixtures (keeping their contacts as
    // pending exits when bit 0 of flags is set and the collider is enabled) and builds them again
    // while the collider is enabled and active.
    void Recreate(int flags, int createArgument);
    void DestroyFixtures(bool keepContacts);
    void OnTransformChanged(int mask);

    b2Body* GetFirstFixtureBody() const;
    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    const Matrix4x4f& GetRelativePose() const { return m_RelativePose; }
    // Whether a fixture's shape contains the world point (false without an active game object).
    bool OverlapPoint(const Vector2f& point) const;

    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    Effector2D* GetAttachedEffector() const { return m_AttachedEffector; }
    // A component joined or left the game object: an effector becomes (or stops being) the
    // attached one. Any effector leaving clears the link, even when another one stays.
    void ComponentAdded(Object& component);
    void ComponentRemoved(Object& component);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger) { m_IsTrigger = trigger; }

protected:
    // Builds the fixtures from the shape: ComputeBodyPose, then AddFixture for each, then
    // FinishFixtures.
    virtual void CreateFixtures(int createArgument) = 0;
    // A fixture on the body with this collider as its user data, a sensor for a trigger.
    b2Fixture* AddFixture(b2Body& body, b2FixtureDef definition);
    // A fixture the concrete collider made on its own (user data already this collider).
    void TrackFixture(b2Fixture* fixture) { m_Fixtures.push_back(fixture); }
    // Stores the pose the fixtures were built at and resets the body's mass once.
    void FinishFixtures(const Matrix4x4f& relativePose, b2Body& body);

    void AddToManager() override;
    void RemoveFromManager() override;

private:
    static void OnTransformChangedMessage(Object* receiver, int, MessageData& data);
    static void OnLayersChangedMessage(Object* receiver, int, MessageData& data);
    static void OnDidAddComponentMessage(Object* receiver, int, MessageData& data);
    static void OnDidRemoveComponentMessage(Object* receiver, int, MessageData& data);

    dynamic_array<b2Fixture*> m_Fixtures;
    Matrix4x4f m_RelativePose;
    Vector3f m_BodyScale;
    Effector2D* m_AttachedEffector = nullptr;
    int m_FixtureState = 0;
    bool m_UsedByEffector = false;
    bool m_IsTrigger = false;
};
