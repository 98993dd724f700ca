/*
 * Ties a collider component's life to its Box2D fixtures. Adding it to the manager, or a relevant
 * transform change, leads to Recreate, which wakes touching bodies, destroys the old fixtures and
 * has the concrete class build new ones through ComputeBodyPose, AddFixture and FinishFixtures.
 * All of a collider's fixtures hang on one body, so the first one answers for the rest. The pose
 * and body scale stored by FinishFixtures are what later transform messages are compared with. The
 * world's contact listener is told before fixtures go, so that it can choose between a later exit,
 * a continued contact and silence.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <cmath>

ORVEX_IMPLEMENT_ABSTRACT_CLASS(Collider2D, Collider2D, &Collider2D::InitializeClass, nullptr, nullptr)

namespace Collider2DDetail
{
constexpr float kPoseTolerance = 0.00001F;
constexpr UInt32 kPositionChanged = 0x1;
constexpr UInt32 kRotationChanged = 0x2;
constexpr UInt32 kScaleChanged = 0x8;
constexpr UInt32 kParentChanged = 0x20;
// A bit of Recreate's flags, not of the transform mask, although it has the same value as
// kPositionChanged; the two words must not be mixed.
constexpr UInt32 kKeepContactsFlag = 0x1;

// A body component that can carry fixtures: on an active game object, with a Box2D body.
Rigidbody2D* UsableBody(const Orvex::GameObject& gameObject, const Rigidbody2D* excluded)
{
    Rigidbody2D* body = gameObject.QueryComponent<Rigidbody2D>();
    // Requiring a Box2D body makes this stricter than FindRigidbody, which accepts a component
    // that has none. ComputeBodyPose can therefore pass over a near rigidbody and settle on a
    // farther ancestor.
    if (body == nullptr || body == excluded || body->GetGameObjectPtr() == nullptr ||
        !body->GetGameObject().IsActiveInHierarchy() || body->GetBody() == nullptr)
        return nullptr;
    return body;
}

// The rotation about Z by minus the twist of the rotation.
Matrix4x4f InverseTwist(const Quaternionf& rotation)
{
    Matrix4x4f matrix;
    matrix.SetTR(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), -TwistAboutZ(rotation)));
    return matrix;
}
} // namespace Collider2DDetail

Collider2D::Collider2D(MemoryLabel label) : Behaviour(label), m_Fixtures(kMemPhysics2D), m_BodyScale(0, 0, 0)
{
    m_RelativePose.SetIdentity();
}

Collider2D::~Collider2D()
{
    // A collider destroyed without leaving its game object takes its fixtures with it.
    if (!m_Fixtures.empty() && GetPhysics2DWorld() != nullptr)
        DestroyFixtures(false);
    // Records kept as pending exits when the collider left its game object must not outlive it.
    if (Physics2DWorld* world = Physics2DWorld::Get())
        world->GetListener().MarkCollider(*this, CollisionListener2D::kMarkDropped);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->ForgetCollider(*this);
}

void Collider2D::InitializeClass()
{
    RegisterMessageHandler(ClassID(Collider2D), kOnTransformChanged, &Collider2D::OnTransformChangedMessage,
                           kIntMessageParameter);
    RegisterMessageHandler(ClassID(Collider2D), kOnLayersChanged, &Collider2D::OnLayersChangedMessage, 0);
    RegisterMessageHandler(ClassID(Collider2D), kOnDidAddComponent, &Collider2D::OnDidAddComponentMessage, 2);
    RegisterMessageHandler(ClassID(Collider2D), kOnDidRemoveComponent, &Collider2D::OnDidRemoveComponentMessage, 2);
}

void Collider2D::OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->OnTransformChanged(data.GetInt());
}

void Collider2D::OnLayersChangedMessage(Object* receiver, int, MessageData&)
{
    Collider2D& collider = *static_cast<Collider2D*>(receiver);
    // Refiltering only asks Box2D to judge the pairs again. The body is woken as well because
    // Box2D does not update contacts while both bodies sleep, so a newly allowed pair would not
    // begin touching.
    for (b2Fixture* fixture : collider.m_Fixtures)
        fixture->Refilter();
    if (b2Body* body = collider.GetFirstFixtureBody())
        body->SetAwake(true);
}

void Collider2D::OnDidAddComponentMessage(Object* receiver, int, MessageData& data)
{
    if (Object* added = data.GetPointer<Object>())
        static_cast<Collider2D*>(receiver)->ComponentAdded(*added);
}

void Collider2D::OnDidRemoveComponentMessage(Object* receiver, int, MessageData& data)
{
    if (Object* removed = data.GetPointer<Object>())
        static_cast<Collider2D*>(receiver)->ComponentRemoved(*removed);
}

void Collider2D::ComponentAdded(Object& component)
{
    // The latest effector added wins; an earlier link is overwritten.
    if (IsDerivedFromClassID(component.GetClassID(), Effector2D::kClassID))
        m_AttachedEffector = static_cast<Effector2D*>(&component);
}

void Collider2D::ComponentRemoved(Object& component)
{
    if (m_AttachedEffector != nullptr && IsDerivedFromClassID(component.GetClassID(), Effector2D::kClassID))
        m_AttachedEffector = nullptr;
}

b2Body* Collider2D::GetFirstFixtureBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(int mode) const
{
    // The user data of a non-static body is its Rigidbody2D. A static body falls through, so mode
    // 0 gives null even when the fixtures hang on a rigidbody whose Box2D body is static.
    if (b2Body* body = GetFirstFixtureBody(); body != nullptr && body->GetType() != b2_staticBody)
        return reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
    if (mode == 0 || GetGameObjectPtr() == nullptr)
        return nullptr;
    // Unlike FindRigidbody, this walk accepts inactive rigidbodies too.
    for (Transform* transform = GetGameObject().QueryTransform(); transform != nullptr;
         transform = transform->GetParent())
    {
        if (Rigidbody2D* body = transform->GetGameObject().QueryComponent<Rigidbody2D>())
            return body;
    }
    return nullptr;
}

Rigidbody2D* Collider2D::FindRigidbody(const Orvex::GameObject& gameObject, const Rigidbody2D* excluded)
{
    for (Transform* transform = gameObject.QueryTransform(); transform != nullptr; transform = transform->GetParent())
    {
        Rigidbody2D* body = transform->GetGameObject().QueryComponent<Rigidbody2D>();
        if (body != nullptr && body != excluded && body->GetGameObjectPtr() != nullptr &&
            body->GetGameObject().IsActiveInHierarchy())
            return body;
    }
    return nullptr;
}

void Collider2D::ComputeBodyPose(Matrix4x4f& matrix, b2Body*& body, const Rigidbody2D* excluded) const
{
    using namespace Collider2DDetail;
    Transform& transform = *GetGameObject().QueryTransform();
    Matrix4x4f localToWorld;
    transform.GetLocalToWorldMatrix(localToWorld);
    if (Rigidbody2D* own = UsableBody(GetGameObject(), excluded))
    {
        // On the body's own game object the fixtures carry the rotation out of the plane and the
        // scale, never the translation or the twist (the body has those).
        localToWorld.Get(0, 3) = 0.0F;
        localToWorld.Get(1, 3) = 0.0F;
        localToWorld.Get(2, 3) = 0.0F;
        // The twist is taken off on the left, in world space, so a collider turned only about Z
        // keeps just its scale here.
        MultiplyMatrices4x4(InverseTwist(transform.GetRotation()), localToWorld, matrix);
        body = own->GetBody();
        return;
    }
    for (Transform* ancestor = transform.GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        Rigidbody2D* owner = UsableBody(ancestor->GetGameObject(), excluded);
        if (owner == nullptr)
            continue;
        // The inverse of the ancestor's planar pose: its twist, then its position.
        const Quaternionf rotation = ancestor->GetRotation();
        const Matrix4x4f inverseRotation = InverseTwist(rotation);
        const Vector3f position = ancestor->GetPosition();
        // Undoing a pose of twist and then position means p' = R⁻¹p − R⁻¹t, so the position has to
        // be turned before it is negated. With the ancestor at (3, 0) twisted by 90 degrees and
        // the collider at (3, 2), the turned points are (0, −3) and (2, −3), which gives a
        // relative position of (2, 0). The ancestor's scale is not undone and stays in the matrix.
        const Vector3f turned = inverseRotation.MultiplyPoint3(position);
        Matrix4x4f inversePose = inverseRotation;
        inversePose.Get(0, 3) = -turned.x;
        inversePose.Get(1, 3) = -turned.y;
        inversePose.Get(2, 3) = -turned.z;
        MultiplyMatrices4x4(inversePose, localToWorld, matrix);
        body = owner->GetBody();
        return;
    }
    // Without a usable body the world matrix itself serves as the relative pose, so any movement
    // of the collider counts as a change.
    matrix = localToWorld;
    body = GetPhysics2DGroundBody();
}

void Collider2D::OnTransformChanged(int mask)
{
    using namespace Collider2DDetail;
    const Physics2DManager* manager = GetPhysics2DManager();
    if (!IsAddedToManager() || (manager != nullptr && !manager->GetTransformMessagesEnabled()))
        return;
    // A new parent matters at once only if it leads to another rigidbody. Otherwise the pose
    // comparison below decides.
    if ((UInt32(mask) & kParentChanged) != 0 && GetAttachedRigidbody(0) != FindRigidbody(GetGameObject(), nullptr))
    {
        Recreate(kKeepContactsFlag, 0);
        return;
    }
    Matrix4x4f matrix;
    b2Body* body = nullptr;
    ComputeBodyPose(matrix, body, nullptr);
    // Zero stands for a body without a rigidbody, the same default FinishFixtures stores, so
    // colliders on the ground body compare equal here.
    Vector3f scale(0, 0, 0);
    if (body != nullptr)
    {
        if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
            scale = owner->GetGameObject().QueryTransform()->GetLocalScale();
    }
    bool same = std::fabs(scale.x - m_BodyScale.x) <= kPoseTolerance &&
                std::fabs(scale.y - m_BodyScale.y) <= kPoseTolerance &&
                std::fabs(scale.z - m_BodyScale.z) <= kPoseTolerance;
    // Comparing relative poses lets a rigidbody carry its colliders around without rebuilding
    // them. If its game object moves from x = 1 to x = 5, the matrix of a collider on it is
    // unchanged, because the translation was zeroed.
    for (int i = 0; same && i < 16; ++i)
        same = std::fabs(matrix[i] - m_RelativePose[i]) <= kPoseTolerance;
    if (same)
        return;
    // A mask of 0x20 alone does not rebuild here even if the pose differs; 0x21 does.
    if ((UInt32(mask) & (kScaleChanged | kPositionChanged | kRotationChanged)) != 0)
        Recreate(kKeepContactsFlag, 0);
}

void Collider2D::Recreate(int flags, int createArgument)
{
    using namespace Collider2DDetail;
    // This must come before the fixtures are destroyed, since their contacts leave the body's list
    // with them. The list belongs to the whole body, so contacts of other colliders on it are
    // woken too.
    if (b2Body* body = GetFirstFixtureBody())
    {
        // Whatever rests on the collider must notice it changed (contacts kept disabled aside).
        for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
        {
            if (IsContactKeptDisabled(*edge->contact))
                continue;
            edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
            edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
        }
    }
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActiveInHierarchy())
    {
        DestroyFixtures(false);
        return;
    }
    // Kept contacts become pending exits, which BeginContact turns back into stays if the new
    // fixtures touch the same collider. A disabled collider builds no fixtures that could do so,
    // so its records are dropped.
    DestroyFixtures(GetEnabled() && (UInt32(flags) & kKeepContactsFlag) != 0);
    if (GetEnabled())
        CreateFixtures(createArgument);
}

void Collider2D::DestroyFixtures(bool keepContacts)
{
    if (!m_Fixtures.empty())
    {
        // The marking has to precede DestroyFixture, because Box2D calls EndContact from inside it
        // for touching contacts and the listener then goes by the state set here.
        if (Physics2DWorld* world = Physics2DWorld::Get())
            world->GetListener().MarkCollider(*this, keepContacts ? CollisionListener2D::kMarkPendingExit
                                                                  : CollisionListener2D::kMarkDropped);
        b2Body* body = m_Fixtures[0]->GetBody();
        // Box2D resets a dynamic body's mass for every fixture it loses; the engine's rule is applied
        // once when all are gone.
        for (b2Fixture* fixture : m_Fixtures)
            body->DestroyFixture(fixture);
        if (body->GetType() != b2_staticBody)
            ResetBodyMass(*body);
        m_Fixtures.clear_dealloc();
    }
    m_FixtureState = 0;
    m_RelativePose.SetIdentity();
}

// The definition is taken by value, so a caller can reuse its own for several shapes without
// seeing the user data and sensor flag written here.
b2Fixture* Collider2D::AddFixture(b2Body& body, b2FixtureDef definition)
{
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    definition.isSensor = m_IsTrigger;
    b2Fixture* fixture = body.CreateFixture(&definition);
    m_Fixtures.push_back(fixture);
    return fixture;
}

void Collider2D::FinishFixtures(const Matrix4x4f& relativePose, b2Body& body)
{
    // Pose and scale are stored together as the baseline for OnTransformChanged. Both places must
    // read the scale from the same transform, or every message would look like a change.
    m_RelativePose = relativePose;
    m_BodyScale = Vector3f(0, 0, 0);
    if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body.GetUserData().pointer))
        m_BodyScale = owner->GetGameObject().QueryTransform()->GetLocalScale();
    m_FixtureState = 1;
    if (body.GetType() != b2_staticBody)
        ResetBodyMass(body);
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActiveInHierarchy())
        return false;
    // One containing fixture is enough. Box2D's edge and chain shapes have no interior and never
    // contain a point.
    for (const b2Fixture* fixture : m_Fixtures)
    {
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(point.x, point.y)))
            return true;
    }
    return false;
}

void Collider2D::AddToManager()
{
    // Flags of 0 drop the contact records of any fixtures still present, so contacts made after
    // enabling start as enters.
    if (GetPhysics2DWorld() != nullptr)
        Recreate(0, 0);
}

void Collider2D::RemoveFromManager()
{
    // Records are first marked as pending exits, so that an exit can still be reported for
    // contacts the collider had.
    if (GetPhysics2DWorld() != nullptr)
        DestroyFixtures(true);
}
