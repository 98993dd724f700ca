#pragma once
// A method of a script class: name, attribute flags, parameter and return types, and the native
// function that runs it. Every method is run through one calling convention, its invoker:
//   returned = invoker(method, self, args, result)
// where self is the target (null for static methods) and args holds one pointer per parameter:
// the object itself for a reference, the address of the value for a value type, the address of
// the variable for a by-reference parameter. With result null the invoker answers the returned
// object, a boxed value for a value result (booleans and small integers come in shared boxes that
// are never written), or null for void; otherwise it stores the value (the object pointer for a
// reference) at result and answers null. ClassBuilder generates invokers from C++ functions.

#include "Platform/Kestro/Class.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kestro
{
typedef Object* (*MethodInvoker)(const Method& method, Object* self, void* const* args, void* result);

class Method
{
public:
    Method(Class* klass, std::string_view name, std::uint16_t flags);
    Method(const Method&) = delete;
    Method& operator=(const Method&) = delete;

    const std::string& GetName() const { return m_Name; }
    // The declaring class.
    Class* GetClass() const { return m_Class; }
    std::uint16_t GetFlags() const { return m_Flags; }
    bool IsStatic() const { return (m_Flags & kMethodStatic) != 0; }
    bool IsInstance() const { return !IsStatic(); }
    bool IsVirtual() const { return (m_Flags & kMethodVirtual) != 0; }
    bool IsAbstract() const { return (m_Flags & kMethodAbstract) != 0; }
    // Generic method definitions and their instances; the C++ runtime has none of either.
    bool IsGeneric() const { return false; }
    bool IsInflated() const { return false; }

    int GetParamCount() const { return static_cast<int>(m_ParamTypes.size()); }
    const Type* GetParamType(int index) const { return m_ParamTypes[index]; }
    const std::vector<const Type*>& GetParamTypes() const { return m_ParamTypes; }
    const Type* GetReturnType() const { return m_ReturnType; }
    // True when both take the same parameter types.
    bool HasSameParameters(const Method& other) const { return m_ParamTypes == other.m_ParamTypes; }
    MethodInvoker GetInvoker() const { return m_Invoker; }

    const std::vector<Attribute>& GetAttributes() const { return m_Attributes; }
    bool HasAttribute(const Class* attributeClass) const;

    // Registration only.
    void SetSignature(const Type* returnType, std::vector<const Type*> paramTypes);
    void SetInvoker(MethodInvoker invoker) { m_Invoker = invoker; }
    Method& AddAttribute(Class* attributeClass, const void* data = nullptr);

private:
    Class* m_Class;
    std::string m_Name;
    std::uint16_t m_Flags;
    const Type* m_ReturnType = nullptr;
    std::vector<const Type*> m_ParamTypes;
    MethodInvoker m_Invoker = nullptr;
    std::vector<Attribute> m_Attributes;
};
} // namespace Kestro
