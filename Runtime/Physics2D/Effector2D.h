#pragma once
// Effector2D: the base of the 2D effectors (class 248). An effector sits beside colliders that are
// used by it; it sees their contacts begin and be pre-solved (and may disable them for a step),
// keeps their records while they last when it tracks contacts, and acts once per fixed step while
// it has any. With its collider mask on, it decides which layers touch its colliders in place of
// the layer matrix. The player registers no effector class yet.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

class b2Body;
class b2Contact;
class b2Fixture;
class Collider2D;

// One contact seen from one of the effector's colliders (this side).
struct EffectorContact2D
{
    b2Body* body;
    Collider2D* collider;
    b2Fixture* fixture;
    int childIndex;
    b2Body* otherBody;
    Collider2D* otherCollider;
    b2Fixture* otherFixture;
    int otherChildIndex;
    b2Contact* contact;
    bool isFixtureA;
};

class Effector2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(Effector2D, Behaviour, 248)

public:
    explicit Effector2D(MemoryLabel label);
    // The factory a program that registers the class gives the class registry.
    static Object* Create(MemoryLabel label, ObjectCreationMode mode);
    ~Effector2D() override;

    virtual void OnContactBegin(EffectorContact2D& contact) {}
    virtual void OnContactPreSolve(EffectorContact2D& contact) {}
    virtual void FixedStep(float dt) {}
    virtual bool TracksContacts() const { return true; }
    virtual bool RefusesContacts() const { return false; }

    bool GetUseColliderMask() const { return m_UseColliderMask; }
    UInt32 GetColliderMask() const { return m_ColliderMask; }
    void SetColliderMask(bool use, UInt32 mask)
    {
        m_UseColliderMask = use;
        m_ColliderMask = mask;
    }

    dynamic_array<EffectorContact2D>& GetContacts() { return m_Contacts; }

private:
    dynamic_array<EffectorContact2D> m_Contacts;
    UInt32 m_ColliderMask = 0xFFFFFFFF;
    bool m_UseColliderMask = false;
};
