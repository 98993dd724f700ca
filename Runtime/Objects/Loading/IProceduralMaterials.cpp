/*
 * Stores the procedural-material system's address; a later set replaces it, and passing null
 * uninstalls it.
 */
#include "Runtime/Objects/Loading/IProceduralMaterials.h"

namespace
{
IProceduralMaterials* s_ProceduralMaterials = nullptr;
}

IProceduralMaterials* GetIProceduralMaterials()
{
    return s_ProceduralMaterials;
}

void SetIProceduralMaterials(IProceduralMaterials* system)
{
    s_ProceduralMaterials = system;
}
