#pragma once
// The kit's companions that a host starts beside the physics object: the extensions, the cooking
// object (its parameters; the meshes cook through PxMeshes.h, whose format no parameter changes),
// the vehicle support and the character-controller manager of a scene (it holds no controllers
// in this kit).

#include "Platform/PhysX/PxScene.h"

namespace physx
{
// False without a physics object, or when a test made it fail.
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();
bool PxAreExtensionsOpen();

struct PxCookingParams
{
    PxU32 targetPlatform = 0;
    float skinWidth = 0.025F;
    float areaTestEpsilon = 0.06F;
    float meshSizePerformanceTradeOff = 0.55F;
    PxU32 meshPreprocessParams = 0;

    explicit PxCookingParams(const PxTolerancesScale&) {}
};

class PxCooking
{
public:
    const PxCookingParams& getParams() const { return m_Params; }
    void setParams(const PxCookingParams& params) { m_Params = params; }
    void release();

    explicit PxCooking(const PxCookingParams& params) : m_Params(params) {}

private:
    PxCookingParams m_Params;
};

// Null when the version is not the kit's or there is no foundation.
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

bool PxInitVehicleSDK(PxPhysics& physics);
void PxCloseVehicleSDK();
bool PxIsVehicleSDKOpen();

class PxControllerManager
{
public:
    PxScene& getScene() const { return m_Scene; }
    PxU32 getNbControllers() const { return 0; }
    void release();

    explicit PxControllerManager(PxScene& scene) : m_Scene(scene) {}

private:
    PxScene& m_Scene;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);
} // namespace physx
