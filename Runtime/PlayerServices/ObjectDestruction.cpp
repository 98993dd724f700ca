#include "Runtime/PlayerServices/ObjectDestruction.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Threads/StreamRingBuffer.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/BaseClasses/IPersistentManager.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/PlayerServices/ComponentRequirements.h"

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"

#include <algorithm>
#include <unordered_set>

namespace ObjectDestructionDetail
{
const char* const kDestroyedMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectBeingActivated = "Cannot destroy GameObject while it is being activated or deactivated.";
const char* const kComponentBeingActivated =
    "Cannot destroy Component while GameObject is being activated or deactivated.";
const char* const kTransformRefusal =
    "Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the "
    "game object instead. Destroying the transform component is not allowed.";
const char* const kRectTransformRefusal =
    "Can't destroy RectTransform component of '%s'. If you want to destroy the game object, please call 'Destroy' on "
    "the game object instead. Destroying the RectTransform component is not allowed.";

// The deletion thread and the stream that feeds it: an int32 count (1 to 256; 0 ends the thread),
// then that many object pointers, a null one skipped.
constexpr size_t kStreamSize = 0x80000;
struct BatchDeleteRecord
{
    Thread thread;
    StreamRingBuffer stream{StreamRingBuffer::kModeThreaded, kStreamSize};
};
BatchDeleteRecord* s_BatchDelete = nullptr;
DeleteBatchObserver s_Observer = nullptr;

void* BatchDeleteThreadMain(void* userData)
{
    StreamRingBuffer& stream = *static_cast<StreamRingBuffer*>(userData);
    for (;;)
    {
        const SInt32 count = stream.ReadValueType<SInt32>();
        if (count <= 0)
        {
            stream.ReadReleaseData();
            return nullptr;
        }
        Object* const* slots =
            static_cast<Object* const*>(stream.GetReadDataPointer(size_t(count) * sizeof(Object*), alignof(Object*)));
        for (SInt32 i = 0; slots != nullptr && i < count; ++i)
            DeleteObjectWithoutCleanup(slots[i]);
        stream.ReadReleaseData();
    }
}

Orvex::GameObject* FatherGameObject(const Orvex::GameObject& gameObject)
{
    const Transform* transform = gameObject.QueryTransform();
    const Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
    return father != nullptr ? father->GetGameObjectPtr() : nullptr;
}

// The children's game objects in sibling order.
void ChildGameObjects(const Orvex::GameObject& gameObject, dynamic_array<Orvex::GameObject*>& children)
{
    children.clear();
    if (const Transform* transform = gameObject.QueryTransform())
    {
        for (int i = 0; i < transform->GetChildCount(); ++i)
        {
            if (Orvex::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                children.push_back(child);
        }
    }
}

// Game objects whose destruction is under way (from the start of its marking pass to the end of
// its batching pass), innermost last. Script code run by the passes may destroy an ancestor of
// one: that destruction leaves it, and the subtree it is destroying, to the destruction under way.
dynamic_array<SInt32>* s_DestructionRoots = nullptr;

bool IsDestructionUnderWay(SInt32 gameObjectID)
{
    return s_DestructionRoots != nullptr &&
           std::find(s_DestructionRoots->begin(), s_DestructionRoots->end(), gameObjectID) != s_DestructionRoots->end();
}

// Registers a destruction for the length of a scope.
class DestructionUnderWay
{
public:
    explicit DestructionUnderWay(SInt32 gameObjectID)
    {
        if (s_DestructionRoots == nullptr)
            s_DestructionRoots = ORVEX_NEW(dynamic_array<SInt32>, kMemBaseObject)(kMemBaseObject);
        s_DestructionRoots->push_back(gameObjectID);
    }
    ~DestructionUnderWay()
    {
        s_DestructionRoots->pop_back();
        if (s_DestructionRoots->empty())
        {
            ORVEX_DELETE(s_DestructionRoots, kMemBaseObject);
            s_DestructionRoots = nullptr;
        }
    }
    DestructionUnderWay(const DestructionUnderWay&) = delete;
    DestructionUnderWay& operator=(const DestructionUnderWay&) = delete;
};

// The marking pass: every game object of the subtree is marked as being destroyed and its
// components are told, fathers before children. One being activated or deactivated is left out
// with its subtree. The components' hooks run script code, which may destroy or move game objects
// not yet marked: the pass holds instance IDs, each with the father it was listed under, and a game
// object that is gone or no longer under that father has left the subtree.
void MarkSubtree(Orvex::GameObject& root)
{
    struct Open
    {
        SInt32 gameObjectID;
        SInt32 fatherID;
    };
    // (A root not in the instance-ID map, one being loaded, runs no script code.)
    const bool rootMapped = Object::IDToPointer(root.GetInstanceID()) == &root;
    auto find = [&root, rootMapped](SInt32 gameObjectID, SInt32 fatherID) {
        return fatherID == 0 && !rootMapped ? &root
                                            : CastObjectTo<Orvex::GameObject>(Object::IDToPointer(gameObjectID));
    };
    dynamic_array<Open> open(kMemTempAlloc);
    dynamic_array<Orvex::GameObject*> children(kMemTempAlloc);
    open.push_back(Open{root.GetInstanceID(), 0});
    while (!open.empty())
    {
        const Open step = open.back();
        open.pop_back();
        Orvex::GameObject* gameObject = find(step.gameObjectID, step.fatherID);
        if (gameObject == nullptr)
            continue;
        if (step.fatherID != 0)
        {
            const Orvex::GameObject* father = FatherGameObject(*gameObject);
            if (father == nullptr || father->GetInstanceID() != step.fatherID)
                continue;
        }
        // Met before: data whose children lists loop.
        if (gameObject->IsBeingDestroyed())
            continue;
        if (gameObject->IsActivating())
        {
            ErrorStringObject(kGameObjectBeingActivated, gameObject);
            continue;
        }
        gameObject->PrepareComponentsForDestroy();
        gameObject = find(step.gameObjectID, step.fatherID);
        if (gameObject == nullptr)
            continue;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            if (Transform* transform = CastObjectTo<Transform>(gameObject->GetComponentPtrAtIndex(i)))
                transform->SetDestroyedWithSubtree();
        }
        ChildGameObjects(*gameObject, children);
        for (size_t i = children.size(); i-- > 0;)
            open.push_back(Open{children[i]->GetInstanceID(), step.gameObjectID});
    }
}

// A transform that stays alive while its father goes: it leaves the father and becomes a root.
// Only the links change here: the walk that finds survivors must run no script code, which could
// reorder or refill the children lists it is walking (a child moved in front of the walk's place
// would stay listed under a freed father). Survivors that hear of it are told once the batch is
// handed over (TellSurvivors).
void DetachSurvivor(Transform& transform, bool notify, dynamic_array<SInt32>& told)
{
    transform.RemoveFromParent(false);
    transform.SetParent(nullptr, Transform::kLinksOnly);
    if (notify)
        told.push_back(transform.GetInstanceID());
}

// The survivors' move, told after their father has gone; their script code may do anything.
void TellSurvivors(const dynamic_array<SInt32>& told)
{
    for (SInt32 instanceID : told)
    {
        if (Transform* transform = CastObjectTo<Transform>(Object::IDToPointer(instanceID)))
            transform->NotifyTransformChanged(kTransformParentChanged);
    }
}

// The batching pass: the marked subtree's objects in deletion order, each child's subtree in
// sibling order, then the game object's components in list order, then the game object. What may
// not go (a game object being activated, or one the marking did not reach) leaves its father and
// lives on with its subtree, as does a child transform without a game object. Collected before any
// batch is handed over: the deletion thread may free a batch while later ones are still gathered.
void CollectSubtreeForDeletion(Orvex::GameObject& root, dynamic_array<Object*>& objects, dynamic_array<SInt32>& told)
{
    struct Step
    {
        Orvex::GameObject* gameObject;
        int nextChild;
    };
    dynamic_array<Step> open(kMemTempAlloc);
    // Data whose children lists loop must not hand a game object over twice.
    std::unordered_set<const Orvex::GameObject*, std::hash<const Orvex::GameObject*>,
                       std::equal_to<const Orvex::GameObject*>,
                       LabelledAllocator<const Orvex::GameObject*, kMemTempAlloc>>
        entered;
    entered.insert(&root);
    open.push_back(Step{&root, 0});
    while (!open.empty())
    {
        Step& step = open.back();
        Transform* transform = step.gameObject->QueryTransform();
        if (transform != nullptr && step.nextChild < transform->GetChildCount())
        {
            Transform& child = transform->GetChild(step.nextChild);
            Orvex::GameObject* childObject = child.GetGameObjectPtr();
            if (childObject != nullptr && entered.count(childObject) != 0)
            {
                ++step.nextChild;
                continue;
            }
            // A game object whose own destruction is under way (it began in script code that
            // this destruction runs, or that ran this one) finishes it: it survives this one.
            if (childObject == nullptr || childObject->IsActivating() || !childObject->IsBeingDestroyed() ||
                IsDestructionUnderWay(childObject->GetInstanceID()))
            {
                if (childObject != nullptr && childObject->IsActivating())
                    ErrorStringObject(kGameObjectBeingActivated, childObject);
                // The child leaves the list: the same index holds the next one.
                DetachSurvivor(child, childObject != nullptr, told);
                continue;
            }
            ++step.nextChild;
            entered.insert(childObject);
            open.push_back(Step{childObject, 0});
            continue;
        }
        Orvex::GameObject* done = step.gameObject;
        open.pop_back();
        for (int i = 0; i < done->GetComponentCount(); ++i)
        {
            if (Object* component = done->GetComponentPtrAtIndex(i))
                objects.push_back(component);
        }
        objects.push_back(done);
    }
}

void DestroyComponent(Orvex::Component& component, bool skipDependencyCheck)
{
    Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        DestroySingleObject(&component);
        return;
    }
    if (IsImmediateDestroyDisallowed())
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          &component);
        return;
    }
    if (gameObject->IsBeingDestroyed())
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    if (gameObject->IsActivating())
    {
        ErrorStringObject(kComponentBeingActivated, gameObject);
        return;
    }
    // A script component already in its own destruction hook refuses (its hook logs why): going on
    // would free it under the hook.
    if (const MonoBehaviour* script = CastObjectTo<MonoBehaviour>(&component);
        script != nullptr && script->IsDestroying())
    {
        component.WillDestroyComponent();
        return;
    }
    CoreString error;
    if (!skipDependencyCheck && !CanRemoveComponent(component, error))
    {
        if (!error.empty())
            ErrorStringObject(error.c_str(), &component);
        return;
    }
    // A game object keeps its transform for as long as it lives, whoever asks.
    const int classID = component.GetClassID();
    if (classID == ClassID(Transform) || classID == ClassID(RectTransform))
    {
        ErrorStringObject(FormatString(classID == ClassID(Transform) ? kTransformRefusal : kRectTransformRefusal,
                                       gameObject->GetName()),
                          &component);
        return;
    }
    // The hooks may destroy the component themselves; it is looked up again after each.
    const SInt32 instanceID = component.GetInstanceID();
    if (gameObject->IsActiveInHierarchy())
    {
        component.Deactivate(kDeactivateComponentRemoved);
        if (Object::IDToPointer(instanceID) == nullptr)
            return;
    }
    component.WillDestroyComponent();
    if (Object::IDToPointer(instanceID) == nullptr)
        return;
    const int index = gameObject->GetComponentIndex(&component);
    if (index < 0)
        ErrorString("Component Removing internal failure");
    else
        gameObject->RemoveComponentAtIndex(index);
    DestroySingleObject(&component);
}
} // namespace ObjectDestructionDetail

void DestroyObjectChecked(Object* object, bool skipDependencyCheck)
{
    using namespace ObjectDestructionDetail;
    if (object == nullptr)
        return;
    if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(object))
    {
        const Orvex::GameObject* father = FatherGameObject(*gameObject);
        if (IsImmediateDestroyDisallowed())
            ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead.",
                              gameObject);
        else if (gameObject->IsBeingDestroyed())
            ErrorString(kDestroyedMultipleTimes);
        else if (gameObject->IsActivating() || (father != nullptr && father->IsActivating()))
            ErrorStringObject(kGameObjectBeingActivated, gameObject);
        else
            DestroyGameObject(*gameObject);
        return;
    }
    if (Orvex::Component* component = CastObjectTo<Orvex::Component>(object))
    {
        DestroyComponent(*component, skipDependencyCheck);
        return;
    }
    DestroySingleObject(object);
}

bool CanRemoveComponent(const Orvex::Component& component, CoreString& error)
{
    error.clear();
    const Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const int classID = component.GetClassID();
    if (classID == ClassID(Transform))
    {
        error = FormatString(ObjectDestructionDetail::kTransformRefusal, gameObject->GetName()).c_str();
        return false;
    }

    // A script component's kind is its script class, any other's its class.
    const MonoBehaviour* script = CastObjectTo<MonoBehaviour>(&component);
    const ScriptingClassPtr scriptClass = script != nullptr ? script->GetClass() : nullptr;
    std::string dependents;
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const Orvex::Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        const dynamic_array<int>& required = GetRequiredComponentClasses(other->GetClassID());
        if (std::find(required.begin(), required.end(), classID) != required.end())
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += other->GetClassName();
        }
        const MonoBehaviour* otherScript = CastObjectTo<MonoBehaviour>(other);
        const bool same = script != nullptr ? otherScript != nullptr && otherScript->GetClass() == scriptClass
                                            : other->GetClassID() == classID;
        sameKind += same ? 1 : 0;
    }
    if (sameKind == 1 && !dependents.empty())
    {
        const std::string name =
            script != nullptr ? script->GetScriptFullClassName() + " (Script)" : std::string(component.GetClassName());
        error = FormatString("Can't remove %s because %s depends on it", name.c_str(), dependents.c_str()).c_str();
        return false;
    }
    return true;
}

void DestroyGameObject(Orvex::GameObject& gameObject)
{
    using namespace ObjectDestructionDetail;
    // The hooks and messages below run script code: the game object is looked up again after each.
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    const bool mapped = Object::IDToPointer(gameObjectID) == &gameObject;
    auto stillThere = [gameObjectID, mapped, &gameObject] {
        return !mapped || Object::IDToPointer(gameObjectID) == &gameObject;
    };
    DestructionUnderWay underWay(gameObjectID);
    gameObject.Deactivate(kDeactivateGameObjectDestroyed);
    if (!stillThere())
        return;
    MarkSubtree(gameObject);
    if (!stillThere())
        return;
    if (Transform* transform = gameObject.QueryTransform())
        transform->RemoveFromParent(true);
    if (!stillThere())
        return;
    if (!gameObject.IsBeingDestroyed())
    {
        // Being activated: it stays where it is, out of its father.
        if (Transform* transform = gameObject.QueryTransform())
            transform->SetParent(nullptr, Transform::kLinksOnly);
        return;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    dynamic_array<SInt32> told(kMemTempAlloc);
    CollectSubtreeForDeletion(gameObject, objects, told);
    if (!objects.empty())
    {
        DeleteBatch batch;
        ReserveDeleteBatch(batch, objects.size());
        for (Object* object : objects)
            AddObjectToDeleteBatch(object, batch);
        SubmitDeleteBatch(batch);
    }
    TellSurvivors(told);
}

void DestroyObjectsByInstanceID(const SInt32* instanceIDs, size_t count)
{
    while (count > 0)
    {
        DeleteBatch batch;
        ReserveDeleteBatch(batch, count);
        for (int i = 0; i < batch.capacity; ++i)
            batch.slots[i] = Object::IDToPointer(instanceIDs[i]);
        batch.count = batch.capacity;
        SubmitDeleteBatch(batch);
        instanceIDs += batch.capacity;
        count -= size_t(batch.capacity);
    }
}

void ReserveDeleteBatch(DeleteBatch& batch, size_t count)
{
    using namespace ObjectDestructionDetail;
    const int capacity = int(std::min<size_t>(count, DeleteBatch::kMaxObjects));
    batch.capacity = capacity;
    batch.count = 0;
    batch.remaining = count - size_t(capacity);
    if (s_BatchDelete == nullptr)
    {
        batch.slots = batch.localSlots;
        return;
    }
    StreamRingBuffer& stream = s_BatchDelete->stream;
    stream.WriteValueType<SInt32>(capacity);
    batch.slots =
        static_cast<Object**>(stream.GetWriteDataPointer(size_t(capacity) * sizeof(Object*), alignof(Object*)));
}

void AddObjectToDeleteBatch(Object* object, DeleteBatch& batch)
{
    if (object != nullptr && object->IsPersistent())
    {
        if (IPersistentManager* manager = GetIPersistentManager())
            manager->ForgetObject(object->GetInstanceID(), true);
    }
    if (batch.count == batch.capacity)
    {
        const size_t remaining = batch.remaining;
        SubmitDeleteBatch(batch);
        ReserveDeleteBatch(batch, std::max<size_t>(remaining, 1));
    }
    batch.slots[batch.count++] = object;
}

void SubmitDeleteBatch(DeleteBatch& batch)
{
    using namespace ObjectDestructionDetail;
    if (batch.slots == nullptr)
        return;
    {
        ObjectRegistryLock lock;
        for (int i = 0; i < batch.count; ++i)
        {
            // An object met twice was cleaned up the first time.
            if (batch.slots[i] != nullptr && batch.slots[i]->GetInstanceID() == 0)
                batch.slots[i] = nullptr;
            CleanupObjectBeforeDelete(batch.slots[i]);
        }
        for (int i = batch.count; i < batch.capacity; ++i)
            batch.slots[i] = nullptr;
        if (s_BatchDelete == nullptr)
        {
            for (int i = 0; i < batch.count; ++i)
                DeleteObjectWithoutCleanup(batch.slots[i]);
        }
    }
    if (s_BatchDelete != nullptr)
        s_BatchDelete->stream.WriteSubmitData();
    if (s_Observer != nullptr)
        s_Observer(batch.count);
    batch.slots = nullptr;
}

void StartBatchDeleteThread()
{
    using namespace ObjectDestructionDetail;
    if (s_BatchDelete != nullptr)
        return;
    s_BatchDelete = ORVEX_NEW(BatchDeleteRecord, kMemThread)();
    s_BatchDelete->thread.SetName("BatchDeleteObjects");
    s_BatchDelete->thread.SetPriority(kBelowNormalPriority);
    if (!s_BatchDelete->thread.Run(&BatchDeleteThreadMain, &s_BatchDelete->stream))
    {
        // Without the thread the batches are deleted where they are made.
        ORVEX_DELETE(s_BatchDelete, kMemThread);
        s_BatchDelete = nullptr;
    }
}

void StopBatchDeleteThread()
{
    using namespace ObjectDestructionDetail;
    if (s_BatchDelete == nullptr)
        return;
    s_BatchDelete->stream.WriteValueType<SInt32>(0);
    s_BatchDelete->stream.WriteSubmitData();
    s_BatchDelete->thread.WaitForExit(true);
    ORVEX_DELETE(s_BatchDelete, kMemThread);
    s_BatchDelete = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return ObjectDestructionDetail::s_BatchDelete != nullptr;
}

void SetDeleteBatchObserver(DeleteBatchObserver observer)
{
    ObjectDestructionDetail::s_Observer = observer;
}
