/*
 * Keeps the player's services in one global pointer, null until set, without taking ownership.
 */
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"

namespace
{
IPlayerSceneServices* s_PlayerSceneServices = nullptr;
}

IPlayerSceneServices* GetIPlayerSceneServices()
{
    return s_PlayerSceneServices;
}

void SetIPlayerSceneServices(IPlayerSceneServices* services)
{
    s_PlayerSceneServices = services;
}
