/*
 * Gives script attributes their values, their equality and hashing, and the lookup that turns a
 * class's registration data into attribute objects. An attribute class may register a reader while
 * its class block runs; GetCustomAttributes later creates an object for each matching entry and
 * lets that reader fill it. The readers sit in one map shared by the whole program.
 * NativeReference applies the same pairing of equality and hash to objects that stand for a native
 * pointer. The class blocks at the end expose these members to managed code.
 */
#include "Scripts/Engine/Core/ScriptAttributes.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/Object.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace OrvexEngine
{
namespace ScriptAttributesDetail
{
using DataReader = void (*)(Kestro::AttributeObject*, const void*);

// Filled while the classes register, read afterwards.
std::unordered_map<const Kestro::Class*, DataReader>& Readers()
{
    // A local static is built on first use, so a class that registers early still finds a
    // constructed map. No lock guards it: registration has to be over before other threads look up
    // attributes.
    static std::unordered_map<const Kestro::Class*, DataReader> readers;
    return readers;
}

// System.Object's equality as the runtime's classes override it: texts by their characters,
// everything else by identity.
bool ValuesEqual(Kestro::Object* lhs, Kestro::Object* rhs)
{
    // Also settles two nulls, so below this line at most one side is null.
    if (lhs == rhs)
        return true;
    if (lhs == nullptr || rhs == nullptr)
        return false;
    Kestro::Class* stringClass = Kestro::ClassOf<Kestro::String*>();
    // Compares whole views, length included, so a zero character inside a text does not end the
    // comparison.
    if (lhs->GetClass() == stringClass && rhs->GetClass() == stringClass)
        return static_cast<Kestro::String*>(lhs)->GetView() == static_cast<Kestro::String*>(rhs)->GetView();
    return false;
}

// Must agree with ValuesEqual, since equal values need equal hashes. The value must not be null:
// its class is read at once.
std::int32_t ValueHash(Kestro::Object* value)
{
    if (value->GetClass() == Kestro::ClassOf<Kestro::String*>())
    {
        // The characters' hash: equal texts hash alike.
        std::uint32_t hash = 5381;
        // The multiplication comes before the exclusive or, and unsigned arithmetic wraps on
        // overflow. For "a": 5381 * 33 = 177573, then ^ 97 gives 177604.
        for (char16_t c : static_cast<Kestro::String*>(value)->GetView())
            hash = hash * 33 ^ c;
        return static_cast<std::int32_t>(hash);
    }
    return IdentityHash(value);
}
} // namespace ScriptAttributesDetail

void ComponentMenuPathAttribute::Ctor(Kestro::String* menuPath)
{
    CtorWithOrder(menuPath, 0);
}

void ComponentMenuPathAttribute::CtorWithOrder(Kestro::String* menuPath, std::int32_t order)
{
    m_MenuPath = menuPath;
    m_Order = order;
}

bool DefaultValueAttribute::Equals(Kestro::Object* other)
{
    // A class counts as a subclass of itself here, so two plain DefaultValueAttribute objects
    // pass. The check has to come before the cast, which verifies nothing.
    if (other == nullptr || !other->GetClass()->IsSubclassOf(Kestro::ClassOf<DefaultValueAttribute*>()))
        return false;
    Kestro::Object* otherValue = static_cast<DefaultValueAttribute*>(other)->m_Value;
    if (m_Value == nullptr)
        return otherValue == nullptr;
    return ScriptAttributesDetail::ValuesEqual(m_Value, otherValue);
}

std::int32_t DefaultValueAttribute::GetHashCode()
{
    return m_Value == nullptr ? IdentityHash(this) : ScriptAttributesDetail::ValueHash(m_Value);
}

bool NativeReference::op_Equality(NativeReference* lhs, NativeReference* rhs)
{
    // Has to come first: the next test reads rhs whenever lhs is null.
    if (lhs == nullptr && rhs == nullptr)
        return true;
    if (lhs == nullptr)
        return rhs->m_Ptr.m_Value == nullptr;
    if (rhs == nullptr)
        return lhs->m_Ptr.m_Value == nullptr;
    return lhs->m_Ptr.m_Value == rhs->m_Ptr.m_Value;
}

bool NativeReference::Equals(Kestro::Object* other)
{
    // An object of another class becomes null here, so the answer then depends on this object's
    // own pointer: zero gives true, a live one false.
    NativeReference* reference =
        other != nullptr && other->GetClass()->IsSubclassOf(Kestro::ClassOf<NativeReference*>())
            ? static_cast<NativeReference*>(other)
            : nullptr;
    return op_Equality(this, reference);
}

std::int32_t NativeReference::GetHashCode()
{
    // Equal pointers give equal hashes, as op_Equality needs. Different ones may collide where
    // pointers are 64 bits wide: 0x100001000 and 0x200001000 both give 4096.
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(m_Ptr.m_Value));
}

std::int32_t IdentityHash(const Kestro::Object* object)
{
    // Objects do not move: their address, folded to 32 bits.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(object);
    // The low three bits are zero for an address aligned to 8 bytes, so they are dropped; the
    // second shift brings back high bits lost in the narrowing. For 0x800001000 the parts are
    // 0x200 and 1, giving 513.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(address >> 3) ^
                                     static_cast<std::uint32_t>(address >> 35));
}

void SetAttributeDataReader(Kestro::Class& attributeClass, void (*read)(Kestro::AttributeObject*, const void* data))
{
    // Keyed by the class's address; registering the same class again replaces its reader.
    ScriptAttributesDetail::Readers()[&attributeClass] = read;
}

Kestro::ArrayRef<Kestro::AttributeObject*> GetCustomAttributes(Kestro::Class* klass, Kestro::Class* filter)
{
    // Chosen first and created afterwards, because the array needs its length up front. These
    // pointers refer to the registration's entries, which must stay in place until the objects are
    // filled.
    std::vector<const Kestro::Attribute*> chosen;
    if (klass != nullptr)
    {
        for (const Kestro::Attribute& attribute : klass->GetAttributes())
        {
            if (attribute.klass != nullptr && (filter == nullptr || attribute.klass->IsSubclassOf(filter)))
                chosen.push_back(&attribute);
        }
    }
    Kestro::ArrayRef<Kestro::AttributeObject*> result =
        Kestro::ArrayRef<Kestro::AttributeObject*>::New(static_cast<std::int32_t>(chosen.size()));
    const auto& readers = ScriptAttributesDetail::Readers();
    for (std::size_t i = 0; i < chosen.size(); ++i)
    {
        auto* object = static_cast<Kestro::AttributeObject*>(Kestro::Object::New(chosen[i]->klass));
        // The reader is found by the exact class, so a derived attribute class does not inherit
        // its base's. With no reader or no data, the object stays as New made it; no constructor
        // is run here.
        if (auto reader = readers.find(chosen[i]->klass); reader != readers.end() && chosen[i]->data != nullptr)
            reader->second(object, chosen[i]->data);
        // Keeps the order of the registration.
        result.SetAt(static_cast<std::int32_t>(i), object);
    }
    return result;
}
} // namespace OrvexEngine

#define ORVEX_ENGINE_ATTRIBUTE_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_ATTRIBUTE_CLASS(OrvexEngine::ComponentMenuPathAttribute, Kestro::AttributeObject,
                             "ComponentMenuPathAttribute")
{
    using OrvexEngine::ComponentMenuPathAttribute;
    c.Field("m_MenuPath", &ComponentMenuPathAttribute::m_MenuPath, Kestro::kFieldPrivate);
    c.Field("m_Order", &ComponentMenuPathAttribute::m_Order, Kestro::kFieldPrivate);
    c.Constructor<&ComponentMenuPathAttribute::Ctor>();
    c.Constructor<&ComponentMenuPathAttribute::CtorWithOrder>();
    c.Method<&ComponentMenuPathAttribute::get_menuPath>("get_menuPath");
    c.Method<&ComponentMenuPathAttribute::get_order>("get_order");
    // The lambda captures nothing, so it converts to the plain function pointer the map stores.
    // The data is cast unchecked: a registration line for this attribute must point to a
    // ComponentMenuPath. {"UI/Button", 30} becomes that path, as a new string, with order 30.
    OrvexEngine::SetAttributeDataReader(c.GetClass(), [](Kestro::AttributeObject* object, const void* data) {
        const auto* menu = static_cast<const OrvexEngine::ComponentMenuPath*>(data);
        static_cast<ComponentMenuPathAttribute*>(object)->CtorWithOrder(Kestro::String::New(menu->menuPath),
                                                                        menu->order);
    });
}

ORVEX_ENGINE_ATTRIBUTE_CLASS(OrvexEngine::DefaultValueAttribute, Kestro::AttributeObject, "DefaultValueAttribute")
{
    using OrvexEngine::DefaultValueAttribute;
    // Managed code sees this field as "DefaultValue", not under its C++ name.
    c.Field("DefaultValue", &DefaultValueAttribute::m_Value, Kestro::kFieldPrivate);
    c.Constructor<&DefaultValueAttribute::Ctor>();
    c.Method<&DefaultValueAttribute::get_Value>("get_Value");
    // Virtual and named as in System.Object, so calls made through the base class reach these
    // versions.
    c.Method<&DefaultValueAttribute::Equals>("Equals", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&DefaultValueAttribute::GetHashCode>("GetHashCode", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_ENGINE_ATTRIBUTE_CLASS(OrvexEngine::ExcludeFromDocsAttribute, Kestro::AttributeObject, "ExcludeFromDocsAttribute")
{
    c.Constructor<&OrvexEngine::ExcludeFromDocsAttribute::Ctor>();
}

// Derives from PropertyAttribute, so a lookup filtered by that class finds tooltips too.
ORVEX_ENGINE_ATTRIBUTE_CLASS(OrvexEngine::TooltipAttribute, OrvexEngine::PropertyAttribute, "TooltipAttribute")
{
    using OrvexEngine::TooltipAttribute;
    c.Field("tooltip", &TooltipAttribute::tooltip);
    c.Constructor<&TooltipAttribute::Ctor>();
}

ORVEX_ENGINE_ATTRIBUTE_CLASS(OrvexEngine::ImageEffectOpaque, Kestro::AttributeObject, "ImageEffectOpaque")
{
    c.Constructor<&OrvexEngine::ImageEffectOpaque::Ctor>();
}

ORVEX_ENGINE_ATTRIBUTE_CLASS(OrvexEngine::ImageEffectTransformsToLDR, Kestro::AttributeObject,
                             "ImageEffectTransformsToLDR")
{
    c.Constructor<&OrvexEngine::ImageEffectTransformsToLDR::Ctor>();
}

ORVEX_ENGINE_ATTRIBUTE_CLASS(OrvexEngine::NativeReference, Kestro::Object, "NativeReference")
{
    using OrvexEngine::NativeReference;
    // Protected on the managed side, so derived script classes can reach the pointer.
    c.Field("m_Ptr", &NativeReference::m_Ptr, Kestro::kFieldFamily);
    // The name .NET languages use for an overloaded == operator.
    c.Method<&NativeReference::op_Equality>("op_Equality");
    c.Method<&NativeReference::op_Inequality>("op_Inequality");
    c.Method<&NativeReference::Equals>("Equals", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&NativeReference::GetHashCode>("GetHashCode", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
