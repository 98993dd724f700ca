#include "Platform/Kestro/Delegate.h"

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Heap.h"

#include <cstring>
#include <vector>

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

namespace delegate_detail
{
Array* PartsOf(const Callable* combination)
{
    return *static_cast<Array* const*>(const_cast<Callable*>(combination)->GetClosure());
}

bool SinglesEqual(const Callable* a, const Callable* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->m_Entry != b->m_Entry || a->m_Target != b->m_Target ||
        a->m_Signature == nullptr || b->m_Signature == nullptr || *a->m_Signature != *b->m_Signature ||
        a->GetClosureSize() != b->GetClosureSize())
        return false;
    return std::memcmp(const_cast<Callable*>(a)->GetClosure(), const_cast<Callable*>(b)->GetClosure(),
                       a->GetClosureSize()) == 0;
}

// Keeps the objects reachable up to this point: the collector sees them in the registers or the
// stack slots the compiler must keep them in until here.
inline void KeepAlive(const void* first, const void* second)
{
    asm volatile("" : : "r"(first), "r"(second) : "memory");
}

// The single parts of a delegate, in order. The vector's block is not scanned: the delegates they
// were read from keep them alive (KeepAlive) while the new array and combination are allocated.
std::vector<Callable*> Flatten(Callable* callable)
{
    std::vector<Callable*> parts;
    const std::int32_t count = GetInvocationCount(callable);
    parts.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        parts.push_back(GetInvocationAt(callable, i));
    return parts;
}

Callable* FromParts(const std::vector<Callable*>& parts, const std::type_info& signature, Callable::Entry entry)
{
    if (parts.empty())
        return nullptr;
    if (parts.size() == 1)
        return parts.front();
    Array* array = Array::New(ClassOf<Object*>(), static_cast<std::int32_t>(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i)
        *static_cast<Object**>(array->GetElementAddress(static_cast<std::int32_t>(i), sizeof(Object*))) = parts[i];
    Callable* combination = Callable::New(entry, signature, nullptr, sizeof(Array*));
    *static_cast<Array**>(combination->GetClosure()) = array;
    combination->m_IsCombination = 1;
    return combination;
}
} // namespace delegate_detail

bool CallablesEqual(const Callable* a, const Callable* b)
{
    if (a == b)
        return true;
    const std::int32_t count = GetInvocationCount(a);
    if (count == 0 || count != GetInvocationCount(b))
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (!delegate_detail::SinglesEqual(GetInvocationAt(const_cast<Callable*>(a), i),
                                           GetInvocationAt(const_cast<Callable*>(b), i)))
            return false;
    return true;
}

std::int32_t GetInvocationCount(const Callable* callable)
{
    if (callable == nullptr)
        return 0;
    if (callable->m_IsCombination == 0)
        return 1;
    return delegate_detail::PartsOf(callable)->GetLength();
}

Callable* GetInvocationAt(Callable* callable, std::int32_t index)
{
    if (index < 0 || index >= GetInvocationCount(callable))
        Raise<IndexOutOfRangeException>("Index was outside the bounds of the array.");
    if (callable->m_IsCombination == 0)
        return callable;
    return *static_cast<Callable**>(delegate_detail::PartsOf(callable)->GetElementAddress(index, sizeof(Object*)));
}

Callable* CombineCallables(Callable* a, Callable* b, Callable::Entry combinationEntry)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    if (a->m_Signature == nullptr || b->m_Signature == nullptr || *a->m_Signature != *b->m_Signature)
        Raise<ArgumentException>("Delegates to combine must be of the same type.");
    std::vector<Callable*> parts = delegate_detail::Flatten(a);
    const std::vector<Callable*> more = delegate_detail::Flatten(b);
    parts.insert(parts.end(), more.begin(), more.end());
    Callable* combination = delegate_detail::FromParts(parts, *a->m_Signature, combinationEntry);
    delegate_detail::KeepAlive(a, b);
    return combination;
}

Callable* RemoveCallable(Callable* source, Callable* value)
{
    if (source == nullptr || value == nullptr)
        return source;
    if (source->m_Signature == nullptr || value->m_Signature == nullptr || *source->m_Signature != *value->m_Signature)
        return source;
    std::vector<Callable*> parts = delegate_detail::Flatten(source);
    const std::vector<Callable*> removed = delegate_detail::Flatten(value);
    if (removed.size() > parts.size())
        return source;
    for (std::size_t start = parts.size() - removed.size() + 1; start-- > 0;)
    {
        bool match = true;
        for (std::size_t i = 0; i < removed.size() && match; ++i)
            match = delegate_detail::SinglesEqual(parts[start + i], removed[i]);
        if (!match)
            continue;
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(start),
                    parts.begin() + static_cast<std::ptrdiff_t>(start + removed.size()));
        // A combination's entry runs any combination of its signature.
        const Callable::Entry entry = source->m_IsCombination != 0 ? source->m_Entry : nullptr;
        Callable* left = delegate_detail::FromParts(parts, *source->m_Signature, entry);
        delegate_detail::KeepAlive(source, value);
        return left;
    }
    return source;
}

void RaiseDelegateCast(Object* object, const std::type_info& signature)
{
    Raise<InvalidCastException>("An object of class " + object->GetClass()->GetFullName() +
                                " is not a delegate of the signature " + ReadableTypeName(signature) + ".");
}
} // namespace Kestro
