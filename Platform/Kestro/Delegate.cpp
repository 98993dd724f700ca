#include "Platform/Kestro/Delegate.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Heap.h"

namespace Kestro
{
KESTRO_CLASS(Callable, MulticastDelegate, kCoreLibraryName, "Kestro", "Callable")
{
    c.Flags(kClassPublic | kClassSealed);
}

static_assert(Callable::ClosureOffset() % Callable::kClosureAlignment == 0);

Callable* Callable::New(Entry entry, const std::type_info& signature, Object* target, std::size_t closureSize)
{
    Class* klass = ClassOf<Callable*>();
    // Scanned memory: the captures may hold references.
    auto* callable =
        static_cast<Callable*>(AllocateObject(klass, ClosureOffset() + closureSize, ObjectMemory::kScanned));
    if (callable == nullptr)
        Raise(GetOutOfMemoryException());
    callable->m_Target = target;
    callable->m_Entry = entry;
    callable->m_Signature = &signature;
    callable->m_ClosureSize = static_cast<std::uint32_t>(closureSize);
    return callable;
}

void RaiseDelegateCast(Object* object, const std::type_info& signature)
{
    Raise<InvalidCastException>("An object of class " + object->GetClass()->GetFullName() +
                                " is not a delegate of the signature " + ReadableTypeName(signature) + ".");
}
} // namespace Kestro
