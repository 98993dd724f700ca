#pragma once
// The kit's physics object and what it makes: materials, shapes with their geometry, flags and
// filter data, static actors that carry shapes at a global pose and dynamic actors that the
// scene's step moves (or, kinematic, moves to their targets). Scenes are PxScene.h.
//   PxPhysics* physics = PxCreatePhysics(kPxKitVersion, *foundation, PxTolerancesScale());
//   PxMaterial* material = physics->createMaterial(1, 1, 0.01F);
//   PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(0, 1, 0)));
//   PxShape* box = actor->createShape(PxGeometry::Box(PxVec3(0.5F, 0.5F, 0.5F)), *material, kPxShapeSceneQuery);
//   scene->addActor(*actor);
//   PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 10, 0)));
//   body->createShape(PxGeometry::Box(PxVec3(0.5F, 0.5F, 0.5F)), *material, kPxShapeSimulation);
//   PxRigidBodyExt::updateMassAndInertia(*body, 1.0F);
//   scene->addActor(*body);

#include "Platform/PhysX/PxFoundation.h"
#include "Platform/PhysX/PxMeshes.h"

#include <vector>

namespace physx
{
class PxRigidActor;
class PxRigidDynamic;
class PxScene;
struct PxSceneDesc;
struct PxActorCore;

enum class PxGeometryType
{
    kSphere = 0,
    kPlane = 1,
    kCapsule = 2,
    kBox = 3,
    kConvexMesh = 4,
    kTriangleMesh = 5,
    kHeightField = 6,
    kInvalid = -1,
};

// One shape's geometry: a box by its half extents, a sphere by its radius, a capsule along its
// local X axis by its radius and the half length of its cylinder, a cooked mesh (PxMeshes.h; a
// triangle mesh simulates only on a static or kinematic actor, and may answer queries or be a
// trigger on any) or a height field (static actors only) whose samples are rowScale apart along X,
// columnScale apart along Z and heightScale high a unit.
struct PxGeometry
{
    PxGeometryType type = PxGeometryType::kInvalid;
    PxVec3 halfExtents;
    float radius = 0.0F;
    float halfHeight = 0.0F;
    PxTriangleMesh* triangleMesh = nullptr;
    PxConvexMesh* convexMesh = nullptr;
    PxHeightField* heightField = nullptr;
    float heightScale = 1.0F;
    float rowScale = 1.0F;
    float columnScale = 1.0F;

    static PxGeometry Box(const PxVec3& halfExtents);
    static PxGeometry Sphere(float radius);
    static PxGeometry Capsule(float radius, float halfHeight);
    static PxGeometry TriangleMesh(PxTriangleMesh* mesh);
    static PxGeometry ConvexMesh(PxConvexMesh* mesh);
    static PxGeometry HeightField(PxHeightField* heightField, float heightScale, float rowScale, float columnScale);
    // Positive, finite sizes.
    bool isValid() const;
};

// The world-space box around a geometry at a pose, scaled about its centre by the inflation.
PxBounds3 PxGetWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation);

enum PxMaterialFlag : PxU32
{
    kPxMaterialDisableFriction = 0x1,
};

// How a pair of shapes combines the two materials' values: each material names a mode, and the pair
// takes the later one in this order (so max wins over everything, average over nothing).
enum class PxCombineMode
{
    kAverage = 0,
    kMin = 1,
    kMultiply = 2,
    kMax = 3,
};

// What a touching pair of shapes feels: its materials' frictions and restitutions combined by their
// modes. Static friction holds surfaces that do not slide against each other, dynamic friction
// slows those that do; friction disabled on either material leaves the pair without friction.
struct PxCombinedMaterial
{
    float staticFriction;
    float dynamicFriction;
    float restitution;
};
class PxMaterial;
PxCombinedMaterial PxCombineMaterials(const PxMaterial& a, const PxMaterial& b);

class PxMaterial
{
public:
    float getStaticFriction() const { return m_StaticFriction; }
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getRestitution() const { return m_Restitution; }
    void setStaticFriction(float value) { m_StaticFriction = value; }
    void setDynamicFriction(float value) { m_DynamicFriction = value; }
    void setRestitution(float value) { m_Restitution = value; }
    void setFlag(PxMaterialFlag flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~PxU32(flag)); }
    PxU32 getFlags() const { return m_Flags; }
    PxCombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
    PxCombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }
    void setFrictionCombineMode(PxCombineMode mode) { m_FrictionCombine = mode; }
    void setRestitutionCombineMode(PxCombineMode mode) { m_RestitutionCombine = mode; }
    void release();

    PxMaterial(float staticFriction, float dynamicFriction, float restitution)
        : m_StaticFriction(staticFriction), m_DynamicFriction(dynamicFriction), m_Restitution(restitution)
    {
    }

private:
    float m_StaticFriction;
    float m_DynamicFriction;
    float m_Restitution;
    PxU32 m_Flags = 0;
    PxCombineMode m_FrictionCombine = PxCombineMode::kAverage;
    PxCombineMode m_RestitutionCombine = PxCombineMode::kAverage;
};

enum PxShapeFlag : PxU32
{
    kPxShapeSimulation = 0x1,
    kPxShapeSceneQuery = 0x2,
    kPxShapeTrigger = 0x4,
    kPxShapeVisualization = 0x8,
};

class PxShape
{
public:
    PxGeometryType getGeometryType() const { return m_Geometry.type; }
    const PxGeometry& getGeometry() const { return m_Geometry; }
    // Refused (reported, false) for an invalid geometry or one of another type.
    bool setGeometry(const PxGeometry& geometry);
    bool getBoxGeometry(PxVec3& halfExtents) const;

    PxU32 getFlags() const { return m_Flags; }
    // Refused (reported) for simulation on a triangle mesh of a dynamic actor that is not kinematic.
    void setFlags(PxU32 flags);

    const PxFilterData& getSimulationFilterData() const { return m_SimulationFilter; }
    void setSimulationFilterData(const PxFilterData& data) { m_SimulationFilter = data; }
    const PxFilterData& getQueryFilterData() const { return m_QueryFilter; }
    void setQueryFilterData(const PxFilterData& data) { m_QueryFilter = data; }

    // The pose relative to the actor.
    const PxTransform& getLocalPose() const { return m_LocalPose; }
    void setLocalPose(const PxTransform& pose);

    PxMaterial* getMaterial() const { return m_Material; }
    void setMaterial(PxMaterial& material) { m_Material = &material; }

    float getContactOffset() const { return m_ContactOffset; }
    void setContactOffset(float offset) { m_ContactOffset = offset; }
    float getRestOffset() const { return m_RestOffset; }
    void setRestOffset(float offset) { m_RestOffset = offset; }

    PxRigidActor* getActor() const { return m_Actor; }
    // The shape's pose in the world: its actor's pose combined with its local pose.
    PxTransform getWorldPose() const;

    void* userData = nullptr;

    PxShape(const PxGeometry& geometry, PxMaterial& material, PxU32 flags, PxRigidActor& actor)
        : m_Geometry(geometry), m_Material(&material), m_Flags(flags), m_Actor(&actor)
    {
    }

private:
    friend class PxRigidActor;
    void Changed();

    PxGeometry m_Geometry;
    PxMaterial* m_Material;
    PxU32 m_Flags;
    PxTransform m_LocalPose;
    PxFilterData m_SimulationFilter;
    PxFilterData m_QueryFilter;
    float m_ContactOffset = 0.02F;
    float m_RestOffset = 0.0F;
    PxRigidActor* m_Actor;
};

enum PxActorType : PxU32
{
    kPxActorRigidStatic = 0x1,
    kPxActorRigidDynamic = 0x2,
    kPxActorCloth = 0x20,
};

class PxRigidActor
{
public:
    PxActorType getType() const { return m_Type; }
    PxTransform getGlobalPose() const;
    // Refused (reported) for a pose that is not finite. A dynamic actor is moved there at once
    // (teleported: its velocities stay).
    void setGlobalPose(const PxTransform& pose, bool autowake = true);

    // A shape of its own; null (reported) for an invalid geometry, a height field on an actor that is
    // not static or a simulating triangle mesh on a dynamic one that is not kinematic. The actor owns
    // the shape.
    PxShape* createShape(const PxGeometry& geometry, PxMaterial& material, PxU32 flags);
    // Takes the shape off and releases it.
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true);
    PxU32 getNbShapes() const { return PxU32(m_Shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    PxScene* getScene() const { return m_Scene; }
    // Leaves its scene and releases its shapes and itself.
    void release();

    void* userData = nullptr;

    // Static and kinematic actors: nothing moves them by contacts, so their triangle meshes may
    // simulate.
    bool CarriesSolidMeshes() const;

    // The actor's simulation side (the kit's own).
    PxActorCore* getCore() const { return m_Core; }

    PxRigidActor(PxActorType type, const PxTransform& pose);
    virtual ~PxRigidActor();

protected:
    friend class PxScene;
    friend class PxShape;

    // The shapes changed (added, removed, geometry, flags or local pose): the simulation side
    // follows before the next query or step.
    void ShapesChanged();

    PxActorType m_Type;
    // The pose of a static actor (dynamic actors keep theirs in the simulation).
    PxTransform m_Pose;
    std::vector<PxShape*, internal::KitAllocator<PxShape*>> m_Shapes;
    PxScene* m_Scene = nullptr;
    // The actor's place in its scene's actor list.
    PxU32 m_SceneIndex = 0;
    PxActorCore* m_Core = nullptr;
};

class PxRigidStatic : public PxRigidActor
{
public:
    explicit PxRigidStatic(const PxTransform& pose) : PxRigidActor(kPxActorRigidStatic, pose) {}
};

enum PxRigidBodyFlag : PxU32
{
    kPxRigidBodyKinematic = 0x1,
    kPxRigidBodyEnableCCD = 0x4,
};

enum PxActorFlag : PxU32
{
    kPxActorDisableGravity = 0x2,
};

// An actor the scene's step moves: under gravity and contacts, or (kinematic) to the target it was
// given, pushing dynamic actors on its way. Masses, velocities and damping are the simulation's;
// a setter with autowake wakes a sleeping actor.
class PxRigidDynamic : public PxRigidActor
{
public:
    explicit PxRigidDynamic(const PxTransform& pose) : PxRigidActor(kPxActorRigidDynamic, pose) {}

    // Where a kinematic actor moves in the next step; refused (reported) for a dynamic one.
    void setKinematicTarget(const PxTransform& target);
    bool getKinematicTarget(PxTransform& target) const;

    PxU32 getRigidBodyFlags() const { return m_RigidBodyFlags; }
    // Clearing the kinematic flag is refused (reported) while a triangle mesh shape simulates.
    void setRigidBodyFlag(PxRigidBodyFlag flag, bool on);
    PxU32 getActorFlags() const { return m_ActorFlags; }
    void setActorFlag(PxActorFlag flag, bool on);

    float getMass() const { return m_Mass; }
    // Refused (reported) for a mass that is not positive and finite.
    void setMass(float mass);
    // The inertia about the centre of mass along its axes; a zero component locks rotation about
    // that axis.
    PxVec3 getMassSpaceInertiaTensor() const { return m_Inertia; }
    void setMassSpaceInertiaTensor(const PxVec3& inertia);
    // The centre of mass and its axes in the actor's frame.
    PxTransform getCMassLocalPose() const { return m_CMassLocalPose; }
    void setCMassLocalPose(const PxTransform& pose);

    // Velocities that are not finite are refused (reported).
    PxVec3 getLinearVelocity() const;
    void setLinearVelocity(const PxVec3& velocity, bool autowake = true);
    PxVec3 getAngularVelocity() const;
    void setAngularVelocity(const PxVec3& velocity, bool autowake = true);
    float getLinearDamping() const { return m_LinearDamping; }
    void setLinearDamping(float damping);
    float getAngularDamping() const { return m_AngularDamping; }
    void setAngularDamping(float damping);

    // The kinetic energy per unit mass below which the actor may fall asleep.
    float getSleepThreshold() const { return m_SleepThreshold; }
    void setSleepThreshold(float threshold);
    void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations = 1);
    void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const;
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();

private:
    friend class PxScene;
    // Pushes mass, inertia, flags and damping to the simulation.
    void ApplyMassAndFlags();

    PxU32 m_RigidBodyFlags = 0;
    PxU32 m_ActorFlags = 0;
    float m_Mass = 1.0F;
    PxVec3 m_Inertia = PxVec3(1.0F, 1.0F, 1.0F);
    PxTransform m_CMassLocalPose;
    float m_LinearDamping = 0.0F;
    float m_AngularDamping = 0.05F;
    float m_SleepThreshold = 0.005F;
    PxU32 m_PositionIterations = 4;
    PxU32 m_VelocityIterations = 1;
};

// Mass properties from an actor's shapes (boxes, spheres and capsules of uniform density): sets the
// mass, the centre of mass (the shapes' mass-weighted centre, or the given one) and the inertia
// about it. Trigger shapes and shapes that do not simulate count for nothing. False when the actor
// has no such shape (mass, centre and inertia then stay).
struct PxRigidBodyExt
{
    static bool setMassAndUpdateInertia(PxRigidDynamic& body, float mass, const PxVec3* massLocalPose = nullptr);
    static bool updateMassAndInertia(PxRigidDynamic& body, float density, const PxVec3* massLocalPose = nullptr);
};

class PxPhysics
{
public:
    PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    PxU32 getNbMaterials() const { return PxU32(m_Materials.size()); }
    // The materials in creation order: the first is the kit's default material.
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const;
    // Null (reported) for a pose that is not finite.
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    // Null (reported) for a description the kit refuses (PxHeightFieldDesc::isValid).
    PxHeightField* createHeightField(const PxHeightFieldDesc& description);
    // Null (reported) for an invalid description.
    PxScene* createScene(const PxSceneDesc& description);
    const PxTolerancesScale& getTolerancesScale() const { return m_Scale; }
    // Releases what it made and is still alive, then itself.
    void release();

    explicit PxPhysics(const PxTolerancesScale& scale) : m_Scale(scale) {}

private:
    friend class PxMaterial;
    PxTolerancesScale m_Scale;
    std::vector<PxMaterial*, internal::KitAllocator<PxMaterial*>> m_Materials;
};

// Null when the version is not the kit's, there is no foundation, a physics object exists already,
// or a test made the creation fail.
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false);
// The physics object, or null.
PxPhysics* PxGetPhysics();
} // namespace physx
