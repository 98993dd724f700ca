#include "Platform/Kestro/Method.h"

namespace Kestro
{
Method::Method(Class* klass, std::string_view name, std::uint16_t flags) : m_Class(klass), m_Name(name), m_Flags(flags)
{
}

bool Method::HasAttribute(const Class* attributeClass) const
{
    return FindAttributeIn(m_Attributes, attributeClass) != nullptr;
}

void Method::SetSignature(const Type* returnType, std::vector<const Type*> paramTypes)
{
    m_ReturnType = returnType;
    m_ParamTypes = std::move(paramTypes);
}

Method& Method::AddAttribute(Class* attributeClass, const void* data)
{
    m_Attributes.push_back({attributeClass, data});
    return *this;
}
} // namespace Kestro
