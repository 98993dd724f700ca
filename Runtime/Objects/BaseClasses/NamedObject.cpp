/*
 * Stores an asset's name and treats null as the empty name.
 */
#include "Runtime/Objects/BaseClasses/NamedObject.h"

#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <cstring>

ORVEX_IMPLEMENT_ABSTRACT_CLASS(NamedObject, NamedObject, nullptr, nullptr, nullptr)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // Returning before Create keeps the text pointer that GetName gave out earlier valid.
    if (std::strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.Create(name, GetMemoryLabel());
}

ORVEX_IMPLEMENT_SERIALIZE(NamedObject)
