/*
 * Holds one process-wide pointer, null until set, without owning the installed object behind it.
 */
#include "Runtime/Objects/GameObject/IGameObjectServices.h"

namespace
{
IGameObjectServices* s_GameObjectServices = nullptr;
}

IGameObjectServices* GetIGameObjectServices()
{
    return s_GameObjectServices;
}

void SetIGameObjectServices(IGameObjectServices* services)
{
    s_GameObjectServices = services;
}
