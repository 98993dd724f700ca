#pragma once
// Physics2DManager: the 2D physics module's manager, published as IPhysics2D from the module's
// initialise step (and withdrawn at clean-up). Once per fixed step (Simulate) it lets effectors act
// on their contacts, steps the world with the settings' iteration counts, applies pending body
// velocities, repairs bodies whose pose became non-finite, writes body poses to their transforms
// (unheard by the colliders), breaks overloaded joints and reports the step's contacts. After the
// fixed steps of a frame (Interpolate) it interpolates or extrapolates body poses for rendering.
//
// It also keeps the collider pairs that must never collide (IsIgnoredPair).
//
// Main thread only; Box2D runs synchronously inside Simulate.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Modules/IPhysics2D.h"

#include <sparsehash/dense_hash_map>

#include <cstddef>
#include <cstdint>

class Collider2D;
class Effector2D;
class Ray;
struct RaycastHit2D;
struct CircleCastRequest2D;
struct CircleCastResult2D;
class Joint2D;
struct BodyInterpolation2D;

// A collider pair ordered by instance ID, lower first.
struct ColliderPair2D
{
    Collider2D* first;
    Collider2D* second;
    bool operator==(const ColliderPair2D& other) const { return first == other.first && second == other.second; }
};

struct ColliderPair2DHash
{
    size_t operator()(const ColliderPair2D& pair) const
    {
        const uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(pair.first));
        const uint64_t b = uint64_t(reinterpret_cast<uintptr_t>(pair.second));
        uint64_t h = a * 0x9E3779B97F4A7C15ULL;
        h ^= b + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        return size_t(h);
    }
};

class Physics2DManager final : public IPhysics2D
{
public:
    enum
    {
        kBodyListCount = 64,
    };

    Physics2DManager();
    ~Physics2DManager() override;
    Physics2DManager(const Physics2DManager&) = delete;
    Physics2DManager& operator=(const Physics2DManager&) = delete;

    void Simulate() override;
    void Interpolate() override;
    // The first 2D hit along the 3D ray, kept for GetRaycastHitGameObject.
    int Raycast(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask) override;
    Orvex::GameObject* GetRaycastHitGameObject() override { return m_LastHitGameObject; }

    // The first hit of GetRayIntersectionAll2D (Physics2DQueries.h); false when there is none.
    bool GetRayIntersection(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) const;
    // The game object a hit stands for: its collider's attached rigidbody's, else the collider's;
    // null without a collider.
    static Orvex::GameObject* GetHitGameObject(const RaycastHit2D& hit);
    // One circle cast per request over the full depth range, at most one hit each; stops right
    // after writing the result at lastIndex (results must hold lastIndex + 1). The number written.
    int CircleCastBatch(const CircleCastRequest2D* requests, int requestCount, int layerMask,
                        CircleCastResult2D* results, int lastIndex) const;

    // False for the same collider twice or a null one; else whether the pair is ignored.
    bool IsIgnoredPair(const Collider2D* a, const Collider2D* b) const;
    void SetPairIgnored(Collider2D& a, Collider2D& b, bool ignored);
    // Drops every pair that names the collider (it is going away).
    void ForgetCollider(const Collider2D& collider);

    void AddBody(BodyInterpolation2D& record, int list);
    void RemoveBody(BodyInterpolation2D& record);
    void AddJoint(Joint2D& joint);
    void RemoveJoint(Joint2D& joint);
    void AddEffector(Effector2D& effector);
    void RemoveEffector(Effector2D& effector);
    // The interpolation list is rebuilt at the next step.
    void InvalidateInterpolationList() { m_RebuildInterpolationList = 1; }

    // Sets or clears the "OnTransformChanged" support of every 2D collider class.
    void SetTransformMessagesEnabled(bool enabled);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled != 0; }

    // The joint-break messages sent so far (for tools and tests).
    int GetBrokenJointCount() const { return m_BrokenJointCount; }

private:
    typedef google::dense_hash_map<ColliderPair2D, UInt32, ColliderPair2DHash> PairMap;

    static ColliderPair2D MakePair(const Collider2D& a, const Collider2D& b);
    void WritePose(BodyInterpolation2D& record);
    void BreakJoints(float dt);

    PairMap m_IgnoredPairs;
    dynamic_array<BodyInterpolation2D*> m_BodyLists[kBodyListCount];
    dynamic_array<Effector2D*> m_Effectors;
    dynamic_array<Joint2D*> m_Joints;
    dynamic_array<BodyInterpolation2D*> m_Interpolated;
    dynamic_array<int> m_ColliderClasses;
    UInt8 m_TransformMessagesEnabled = 1;
    UInt8 m_RebuildInterpolationList = 1;
    int m_BrokenJointCount = 0;
    Orvex::GameObject* m_LastHitGameObject = nullptr;
};

// The published manager, or null while the module is not initialised.
Physics2DManager* GetPhysics2DManager();

// Module steps (registered with the engine's module lists by the library).
void Physics2DModuleStart();
void Physics2DModuleShutdown();
