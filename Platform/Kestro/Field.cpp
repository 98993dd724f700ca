/*
 * Gives the address of a field's value and keeps the attributes attached to the field.
 */
#include "Platform/Kestro/Field.h"

namespace Kestro
{
Field::Field(Class* parent, std::string_view name, const Type* type, std::uint16_t flags)
    : m_Parent(parent), m_Name(name), m_Type(type), m_Flags(flags)
{
}

void* Field::GetAddress(Object* object) const
{
    if (IsStatic())
        return m_StaticAddress;
    // The offset is in bytes and already counts the object header, so it is added to the object's
    // own address.
    return reinterpret_cast<char*>(object) + m_Offset;
}

bool Field::HasAttribute(const Class* attributeClass) const
{
    return FindAttributeIn(m_Attributes, attributeClass) != nullptr;
}

Field& Field::AddAttribute(Class* attributeClass, const void* data)
{
    m_Attributes.push_back({attributeClass, data});
    return *this;
}
} // namespace Kestro
