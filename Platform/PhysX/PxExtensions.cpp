/*
 * Starts the kit's companions: the extensions and the vehicle support are a flag each, raised only
 * for the current physics object, while the cooking object and the controller manager are kit
 * allocations that their own release() destroys and gives back.
 */
#include "Platform/PhysX/PxExtensions.h"

namespace physx
{
namespace extensions_detail
{
bool s_ExtensionsOpen = false;
bool s_VehiclesOpen = false;
} // namespace extensions_detail

bool PxInitExtensions(PxPhysics& physics)
{
    if (PxGetPhysics() != &physics || PxShouldFailCreation(PxCreationFailure::kExtensions))
        return false;
    // A flag, not a count: after two successful calls, a single PxCloseExtensions() closes the
    // extensions for both callers.
    extensions_detail::s_ExtensionsOpen = true;
    return true;
}

void PxCloseExtensions()
{
    extensions_detail::s_ExtensionsOpen = false;
}

bool PxAreExtensionsOpen()
{
    return extensions_detail::s_ExtensionsOpen;
}

void PxCooking::release()
{
    internal::Delete(this);
}

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    if (version != kPxKitVersion || PxGetFoundation() != &foundation)
        return nullptr;
    return internal::New<PxCooking>(params);
}

bool PxInitVehicleSDK(PxPhysics& physics)
{
    if (PxGetPhysics() != &physics)
        return false;
    extensions_detail::s_VehiclesOpen = true;
    return true;
}

void PxCloseVehicleSDK()
{
    extensions_detail::s_VehiclesOpen = false;
}

bool PxIsVehicleSDKOpen()
{
    return extensions_detail::s_VehiclesOpen;
}

void PxControllerManager::release()
{
    internal::Delete(this);
}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    return internal::New<PxControllerManager>(scene);
}
} // namespace physx
