#include "Runtime/Objects/GameObject/CloneObject.h"

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Objects/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace CloneObjectDetail
{
// Answers the clone of a source object, and any other instance ID unchanged.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32) override
    {
        const SInt32 clone = m_Table.FindClone(instanceID);
        return clone != 0 ? clone : instanceID;
    }

private:
    const TempRemapTable& m_Table;
};

// An empty object of the source's class, registered (the caller holds the object-registry mutex).
// A script component takes the source's script.
Object* ProduceClone(Object& source)
{
    Object* clone = Object::Produce(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    if (clone == nullptr)
        return nullptr;
    if (IsDerivedFromClassID(source.GetClassID(), ClassID(MonoBehaviour)))
    {
        if (IScriptingObjectBridge* bridge = GetIScriptingObjectBridge())
            bridge->SetScriptFromSource(*clone, source);
    }
    return clone;
}

// Empty copies of the game object, its components and every descendant with theirs, linked as the
// sources are; transforms take their local values at once. Returns the root's copy.
Orvex::GameObject* ProduceGameObjectHierarchy(Orvex::GameObject& root, TempRemapTable& table)
{
    struct Step
    {
        Orvex::GameObject* source;
        Transform* cloneFather;
    };
    // Depth first, fathers before children: each copy is linked as its father's last child, so
    // the siblings keep their order. Hierarchies are as deep as their data makes them.
    dynamic_array<Step> open(kMemTempAlloc);
    open.push_back(Step{&root, nullptr});
    Orvex::GameObject* rootClone = nullptr;
    // A game object met again (children lists that loop, before their repair) is copied once.
    std::unordered_set<const Orvex::GameObject*, std::hash<const Orvex::GameObject*>,
                       std::equal_to<const Orvex::GameObject*>,
                       LabelledAllocator<const Orvex::GameObject*, kMemTempAlloc>>
        copied;
    while (!open.empty())
    {
        const Step step = open.back();
        open.pop_back();
        if (!copied.insert(step.source).second)
            continue;
        Orvex::GameObject& source = *step.source;
        Orvex::GameObject* clone = static_cast<Orvex::GameObject*>(
            Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefaultNoLock));
        table.Add(source.GetInstanceID(), clone->GetInstanceID());
        Orvex::GameObject::CopyBasicProperties(source, *clone);
        rootClone = rootClone != nullptr ? rootClone : clone;

        for (int i = 0; i < source.GetComponentCount(); ++i)
        {
            Orvex::Component* component = source.GetComponentPtrAtIndex(i);
            Orvex::Component* copy =
                component != nullptr ? static_cast<Orvex::Component*>(ProduceClone(*component)) : nullptr;
            if (copy == nullptr)
                continue;
            clone->AddComponentEntry(*copy);
            table.Add(component->GetInstanceID(), copy->GetInstanceID());
        }

        Transform* transform = source.QueryTransform();
        Transform* cloneTransform = clone->QueryTransform();
        if (transform == nullptr || cloneTransform == nullptr)
            continue;
        Transform::CopyLocalTRS(*cloneTransform, *transform);
        if (step.cloneFather != nullptr)
            step.cloneFather->AddFreshChild(*cloneTransform);
        for (int i = transform->GetChildCount(); i-- > 0;)
        {
            // A child transform without a game object has nothing to be copied with.
            if (Orvex::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                open.push_back(Step{child, cloneTransform});
        }
    }
    return rootClone;
}

void CollectAndProduceClonedObjects(Object& source, TempRemapTable& table)
{
    Orvex::GameObject* root = CastObjectTo<Orvex::GameObject>(&source);
    if (root == nullptr)
    {
        if (Orvex::Component* component = CastObjectTo<Orvex::Component>(&source))
            root = component->GetGameObjectPtr();
    }
    {
        ObjectRegistryLock lock;
        if (root != nullptr)
            ProduceGameObjectHierarchy(*root, table);
        else if (Object* clone = ProduceClone(source))
            table.Add(source.GetInstanceID(), clone->GetInstanceID());
    }
    table.Sort();
}

// Writes the source into the blocks and reads the copy back into the clone, links left out.
void CopySerializedState(Object& source, Object& clone, BlockMemoryCacheWriter& blocks)
{
    BinaryWriteTransfer writer(kIgnoreObjectLinks);
    writer.GetCachedWriter().InitWrite(blocks);
    source.WriteBinary(writer);
    writer.GetCachedWriter().CompleteWriting();

    const UInt32 length = blocks.GetFileLength();
    MemoryCacherReadBlocks cache(blocks.GetBlocks(), length, BlockMemoryCacheWriter::kBlockSize);
    BinaryReadTransfer reader(kReadForClone | kIgnoreObjectLinks, clone.GetMemoryLabel());
    reader.GetCachedReader().InitRead(cache, 0, length);
    clone.ReadBinary(reader);
    reader.GetCachedReader().EndReading();
}
} // namespace CloneObjectDetail

void TempRemapTable::Sort()
{
    std::sort(m_Pairs.begin(), m_Pairs.end(),
              [](const std::pair<SInt32, SInt32>& a, const std::pair<SInt32, SInt32>& b) { return a.first < b.first; });
}

SInt32 TempRemapTable::FindClone(SInt32 source) const
{
    auto found = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                                  [](const std::pair<SInt32, SInt32>& pair, SInt32 id) { return pair.first < id; });
    return found != m_Pairs.end() && found->first == source ? found->second : 0;
}

Object* CloneObjectImpl(Object& source, TempRemapTable& table)
{
    using namespace CloneObjectDetail;
    // Reading a script component's state may run script code (its constructor, its serialization
    // callbacks), which may destroy objects: every object is named by instance ID.
    const SInt32 sourceID = source.GetInstanceID();
    CollectAndProduceClonedObjects(source, table);

    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    ObjectRefRemapTransfer remap(kIgnoreObjectLinks, functor, true);
    for (const std::pair<SInt32, SInt32>& pair : table.GetPairs())
    {
        Object* original = Object::IDToPointer(pair.first);
        if (original == nullptr || original->GetClassID() == ClassID(GameObject) ||
            original->GetClassID() == ClassID(Transform))
            continue;
        Object* clone = Object::IDToPointer(pair.second);
        if (clone == nullptr)
            continue;
        CopySerializedState(*original, *clone, blocks);
        clone->RemapObjectRefs(remap);
    }
    return Object::IDToPointer(table.FindClone(sourceID));
}

void AwakeAndActivateClonedObjects(const TempRemapTable& table)
{
    PostLoadQueue queue(kMemTempAlloc);
    queue.Reserve(table.GetPairs().size());
    for (const std::pair<SInt32, SInt32>& pair : table.GetPairs())
    {
        if (Object* clone = Object::IDToPointer(pair.second))
        {
            clone->SetHideFlags(0);
            queue.Add(*clone);
        }
    }
    queue.PostLoadAll(kPostLoadCreatedFromCode, false);
}

namespace CloneObjectDetail
{
Object* Instantiate(Object& source, const Vector3f* position, const Quaternionf* rotation)
{
    TempRemapTable table;
    Object* clone = CloneObjectImpl(source, table);
    if (clone == nullptr)
        return nullptr;
    const std::string name = std::string(clone->GetName()) + "(Clone)";
    clone->SetName(name.c_str());
    if (position != nullptr)
    {
        Transform* transform = nullptr;
        if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(clone))
            transform = gameObject->QueryTransform();
        else if (Orvex::Component* component = CastObjectTo<Orvex::Component>(clone))
            transform =
                component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->QueryTransform() : nullptr;
        if (transform != nullptr)
        {
            // A rect transform lays its rect out first, so that the placement is not undone.
            if (UI::RectTransform* rect = ToRectTransform(transform))
                rect->PostLoad(kPostLoadSceneCreated);
            transform->SetPosition(*position);
            transform->SetRotation(*rotation);
        }
    }
    // The copies' Awake and OnEnable may destroy the copy at once.
    const SInt32 cloneID = clone->GetInstanceID();
    AwakeAndActivateClonedObjects(table);
    return Object::IDToPointer(cloneID);
}
} // namespace CloneObjectDetail

Object* InstantiateObject(Object& source)
{
    return CloneObjectDetail::Instantiate(source, nullptr, nullptr);
}

Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    return CloneObjectDetail::Instantiate(source, &position, &rotation);
}
