#pragma once
// Cloth of the kit: particles joined along the edges of their triangles (stretching) and across
// neighbouring triangles (bending), stepped in a cloth scene of their own under its gravity, and
// pushed out of the collision spheres they are given. A particle of inverse weight 0 is fixed.
//   PxClothScene* clothes = PxClothScene::create(PxVec3(0, -9.81F, 0));
//   PxCloth* cloth = clothes->createCloth(particles, count, triangles, triangleCount);
//   cloth->setCollisionSpheres(spheres, 1);          // centre and radius each
//   clothes->simulate(1.0F / 60.0F);
//   cloth->getParticlePositions(positions);
// Main thread; every cloth is released before its scene.

#include "Platform/PhysX/PxFoundation.h"

namespace physx
{
struct PxClothParticle
{
    PxVec3 position;
    float inverseWeight = 1.0F;
};

struct PxClothSphere
{
    PxVec3 centre;
    float radius = 0.0F;
};

struct PxClothCore;
struct PxClothSceneCore;
class PxClothScene;

class PxCloth
{
public:
    PxU32 getNbParticles() const;
    // Writes getNbParticles() positions.
    void getParticlePositions(PxVec3* positions) const;
    // Stiffnesses and damping in [0, 1] (the caller clamps).
    void setStretchStiffness(float stiffness);
    void setBendingStiffness(float stiffness);
    void setDamping(float damping);
    void setFriction(float friction);
    void setSolverFrequency(PxU32 iterations);
    // Replaces the spheres the cloth collides with (a sphere of no positive radius or off the finite
    // numbers is left out).
    void setCollisionSpheres(const PxClothSphere* spheres, PxU32 count);
    // Count pairs of indices into the sphere list, each sweeping its two spheres into a capsule the
    // cloth collides with too; taken by the next setCollisionSpheres (a pair naming a sphere past
    // the list, one left out, or the same sphere twice makes none).
    void setCollisionCapsules(const PxU32* indexPairs, PxU32 count);
    // Places every particle at its position (getNbParticles() of them), at rest; inverse weights
    // stay.
    void setParticlePositions(const PxVec3* positions);
    // One sphere per particle (getNbParticles() of them) that the particle is brought back inside
    // after each step; a radius of 3.4028235e38 leaves it free. Null clears them.
    void setMotionConstraints(const PxClothSphere* constraints);
    PxU32 getNbMotionConstraints() const;
    // The cloth's frame in the world (identity at creation): particles, constraints and collision
    // spheres are given in it and gravity acts in it as the scene's gravity does in the world.
    // setGlobalPose places the frame at once; setTargetPose moves it at the next step, where the
    // free particles keep the inertia-scaled part of their world motion (1: all of it, 0: they
    // move with the frame) and fixed ones follow the frame.
    void setGlobalPose(const PxTransform& pose);
    void setTargetPose(const PxTransform& pose);
    PxTransform getGlobalPose() const;
    void setInertiaScale(float scale);
    // One sphere per particle (getNbParticles() of them) that the particle is pushed out of after
    // each step; a radius of 0 leaves it free. Null clears them.
    void setSeparationConstraints(const PxClothSphere* constraints);
    PxU32 getNbSeparationConstraints() const;
    void release();

    void* userData = nullptr;

    PxClothCore* getCore() const { return m_Core; }
    PxCloth(PxClothScene& scene, PxClothCore* core) : m_Scene(scene), m_Core(core) {}
    ~PxCloth();

private:
    PxClothScene& m_Scene;
    PxClothCore* m_Core;
};

class PxClothScene
{
public:
    // Null without a foundation.
    static PxClothScene* create(const PxVec3& gravity);
    // Null (reported) for no particles, no triangles or an index past the particles.
    PxCloth* createCloth(const PxClothParticle* particles, PxU32 particleCount, const PxU16* triangles,
                         PxU32 triangleCount);
    PxU32 getNbCloths() const;
    // The cloths from the start index, in creation order, at most size of them; the number written.
    PxU32 getCloths(PxCloth** buffer, PxU32 size, PxU32 start = 0) const;
    void simulate(float elapsedTime);
    void release();

    PxClothSceneCore& getCore() const { return *m_Core; }
    explicit PxClothScene(PxClothSceneCore* core) : m_Core(core) {}
    ~PxClothScene();

private:
    PxClothSceneCore* m_Core;
};
} // namespace physx
