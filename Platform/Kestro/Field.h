#pragma once
// A field of a script class: name, type, attribute flags and place. An instance field lies at a
// byte offset inside the object (header counted; for value types, inside the boxed form); a static
// field is a C++ variable at a fixed address; a literal field (an enum's named value) holds its
// constant.

#include "Platform/Kestro/Class.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kestro
{
class Field
{
public:
    Field(Class* parent, std::string_view name, const Type* type, std::uint16_t flags);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const std::string& GetName() const { return m_Name; }
    Class* GetParent() const { return m_Parent; }
    const Type* GetType() const { return m_Type; }
    std::uint16_t GetFlags() const { return m_Flags; }
    bool IsStatic() const { return (m_Flags & kFieldStatic) != 0; }
    bool IsLiteral() const { return (m_Flags & kFieldLiteral) != 0; }
    bool IsPublic() const { return (m_Flags & kFieldAccessMask) == kFieldPublic; }

    // Byte offset of an instance field from the object's address, header included; -1 for static
    // fields.
    std::int32_t GetOffset() const { return m_Offset; }
    // Address of a static field's variable; null for instance and literal fields.
    void* GetStaticAddress() const { return m_StaticAddress; }
    // The constant of a literal field.
    std::int64_t GetLiteralValue() const { return m_LiteralValue; }
    // Address of the field's value: inside the object for an instance field, the variable for a
    // static field (the object is then not used).
    void* GetAddress(Object* object) const;

    const std::vector<Attribute>& GetAttributes() const { return m_Attributes; }
    bool HasAttribute(const Class* attributeClass) const;

    // Registration only.
    void SetOffset(std::int32_t offset) { m_Offset = offset; }
    void SetStaticAddress(void* address) { m_StaticAddress = address; }
    void SetLiteralValue(std::int64_t value) { m_LiteralValue = value; }
    Field& AddAttribute(Class* attributeClass, const void* data = nullptr);

private:
    Class* m_Parent;
    std::string m_Name;
    const Type* m_Type;
    std::uint16_t m_Flags;
    std::int32_t m_Offset = -1;
    void* m_StaticAddress = nullptr;
    std::int64_t m_LiteralValue = 0;
    std::vector<Attribute> m_Attributes;
};
} // namespace Kestro
