#pragma once
// Calling a script interface from C++. A script interface is an empty tag (Kestro::Interface);
// interfaces called from C++ each nest an abstract C++ struct Calls with their operations. A class that
// implements one derives from I::Calls and registers with ImplementCalls<I, T>(c), which declares the
// interface on the script class and records how to reach the Calls part of its objects.
//   struct IClipRegion : Kestro::Interface { struct Calls { virtual void ApplyClipping() = 0; }; };
//   struct RectMask2D : UIElementBehaviour, IClipRegion::Calls { void ApplyClipping() override; };
//   KESTRO_CLASS(RectMask2D, ...) { Kestro::ImplementCalls<IClipRegion, RectMask2D>(c); }
//   if (auto* region = CallsOf<IClipRegion>(object)) region->ApplyClipping();

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/ClassBuilder.h"

#include <unordered_map>

namespace Kestro
{
template<typename I>
struct InterfaceCallTable
{
    typedef typename I::Calls* (*Cast)(Object*);
    // Filled while the classes are registered, read afterwards on the main thread.
    static std::unordered_map<const Class*, Cast>& Casts()
    {
        static std::unordered_map<const Class*, Cast> casts;
        return casts;
    }
};

template<typename I, typename T>
void ImplementCalls(ClassBuilder<T>& builder)
{
    builder.template Implements<I>();
    InterfaceCallTable<I>::Casts()[&builder.GetClass()] = [](Object* object) ->
        typename I::Calls* { return static_cast<T*>(object); };
}

// The object's Calls of the interface, or null when it is null or its class does not implement it.
template<typename I>
typename I::Calls* CallsOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    const auto& casts = InterfaceCallTable<I>::Casts();
    for (const Class* klass = object->GetClass(); klass != nullptr; klass = klass->GetParent())
    {
        auto found = casts.find(klass);
        if (found != casts.end())
            return found->second(object);
    }
    return nullptr;
}
} // namespace Kestro
