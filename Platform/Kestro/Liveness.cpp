/*
 * Walks the script object graph with an explicit stack and hands matching objects to a callback in
 * batches. Roots are marked and queued first, then a traversal pops objects, batches those that
 * pass the filter and queues what they refer to. The visited set lives as long as the pass, so
 * several traversals between begin and end share it and a later root adds just what earlier ones
 * did not reach. The end call runs the restart callback and deletes the pass, which must not be
 * used afterwards.
 */
#include "Platform/Kestro/Liveness.h"

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/CollectorApi.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/Field.h"
#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/Marshal.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace Kestro
{
class LivenessPass
{
public:
    // The capacity is raised to at least 1: the batch is compared with it right after an
    // insertion, so a capacity of 0 would never match.
    LivenessPass(Class* filter, int capacity, LivenessReportFunction report, void* userData,
                 LivenessWorldFunction restartWorld)
        : m_Filter(filter), m_Capacity(static_cast<std::size_t>(std::max(capacity, 1))), m_Report(report),
          m_UserData(userData), m_RestartWorld(restartWorld)
    {
    }

    void Visit(Object* object)
    {
        // Marking happens on queueing, not on popping, so an object met again while still pending
        // is not queued twice and cycles end.
        if (object != nullptr && m_Visited.insert(object).second)
            m_Pending.push_back(object);
    }

    // Visits the references inside one value (a nested value field or array element).
    void VisitValue(const Class* valueClass, const char* value)
    {
        for (std::uint32_t offset : valueClass->GetReferenceOffsets())
            Visit(*reinterpret_cast<Object* const*>(value + offset));
    }

    // Traverses from everything visited so far, then reports what is left in the batch.
    void Traverse()
    {
        // A stack on the heap instead of recursion: a very long chain of objects cannot exhaust
        // the thread's stack.
        while (!m_Pending.empty())
        {
            Object* object = m_Pending.back();
            m_Pending.pop_back();
            if (m_Filter == nullptr || object->IsInstanceOf(m_Filter))
            {
                m_Batch.push_back(object);
                if (m_Batch.size() == m_Capacity)
                    Flush();
            }
            // Done for filtered-out objects too, since a matching object may be reachable through
            // them alone.
            VisitReferences(object);
        }
        Flush();
    }

    void End()
    {
        if (m_RestartWorld != nullptr)
            m_RestartWorld();
    }

private:
    void VisitReferences(Object* object)
    {
        const Class* klass = object->GetClass();
        const char* start = reinterpret_cast<const char*>(object);
        if (klass->IsValueType())
            return VisitValue(klass, start + kBoxedValueOffset); // a boxed value
        // No return here: the delegate's ordinary reference fields are still visited below.
        if (klass == m_CallableClass)
            VisitClosure(*static_cast<Callable*>(object));
        // For a reference class the offsets count from the object's address, header included; for
        // a value type they count from the value itself.
        if (!klass->IsArray())
            return VisitValue(klass, start);
        auto* array = static_cast<Array*>(object);
        const Class* elementClass = klass->GetElementClass();
        std::int32_t elementSize = elementClass->GetValueSize();
        for (std::int32_t i = 0; i < array->GetLength(); ++i)
        {
            const char* element = static_cast<const char*>(array->GetElementAddress(i, elementSize));
            if (elementClass->IsValueType())
                VisitValue(elementClass, element);
            else
                Visit(*reinterpret_cast<Object* const*>(element));
        }
    }

    // A lambda's captures have no field list: every word that points into a script object is
    // taken as a reference to it, as the collector takes it.
    void VisitClosure(Callable& callable)
    {
        auto* words = static_cast<void* const*>(callable.GetClosure());
        for (std::size_t i = 0; i < callable.GetClosureSize() / sizeof(void*); ++i)
        {
            // GC_base gives the start of the collected block that holds the address, or null for a
            // word that points elsewhere, so a pointer into the middle of an object also finds it.
            void* base = words[i] != nullptr ? GC_base(words[i]) : nullptr;
            // A block smaller than the header has no complete class word to read.
            if (base == nullptr || GC_size(base) < kObjectHeaderSize)
                continue;
            auto* candidate = static_cast<Object*>(base);
            // The block may hold something other than a script object, so its class word is
            // checked before the block is treated as one.
            if (IsScriptClass(*reinterpret_cast<Class* const*>(static_cast<char*>(base) + kObjectClassOffset)))
                Visit(candidate);
        }
    }

    void Flush()
    {
        if (!m_Batch.empty() && m_Report != nullptr)
            m_Report(m_Batch.data(), static_cast<int>(m_Batch.size()), m_UserData);
        m_Batch.clear();
    }

    Class* m_Filter;
    Class* m_CallableClass = ClassOf<Callable*>();
    std::size_t m_Capacity;
    LivenessReportFunction m_Report;
    void* m_UserData;
    LivenessWorldFunction m_RestartWorld;
    // Never cleared during the pass; this is what limits an object to one report across several
    // roots.
    std::unordered_set<Object*> m_Visited;
    std::vector<Object*> m_Pending;
    std::vector<Object*> m_Batch;
};

LivenessPass* LivenessBegin(Class* filter, int capacity, LivenessReportFunction report, void* userData,
                            LivenessWorldFunction stopWorld, LivenessWorldFunction restartWorld)
{
    // Runs before the pass is allocated, so the callback must not count on a pass existing yet.
    if (stopWorld != nullptr)
        stopWorld();
    return new LivenessPass(filter, capacity, report, userData, restartWorld);
}

void LivenessFromRoot(Object* root, LivenessPass* pass)
{
    pass->Visit(root);
    pass->Traverse();
}

void LivenessFromStatics(LivenessPass* pass)
{
    for (Image* image : GetImages())
    {
        for (Class* klass : image->GetClasses())
        {
            for (Field* field : klass->GetFields())
            {
                // A literal is a constant of the class, so there is no static slot to read a
                // reference from.
                if (!field->IsStatic() || field->IsLiteral())
                    continue;
                const Class* fieldClass = field->GetType()->GetClass();
                const char* value = static_cast<const char*>(field->GetStaticAddress());
                if (fieldClass->IsValueType())
                    pass->VisitValue(fieldClass, value);
                else
                    pass->Visit(*reinterpret_cast<Object* const*>(value));
            }
        }
    }
    pass->Traverse();
}

void LivenessEnd(LivenessPass* pass)
{
    // The restart callback runs while the pass still exists; the pass is freed after it.
    pass->End();
    delete pass;
}
} // namespace Kestro
