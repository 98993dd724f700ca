/*
 * Keeps a game object's ordered component list and derives state from it: whether the object is
 * active in the hierarchy, which messages its components want and which active list it stands in.
 * Activity is cached per object, so a new switch value or father takes a walk down the transforms
 * to refresh it. That walk deactivates components as it goes and queues the activated ones for
 * post-loading at its end. CheckConsistency repairs the list after a load. Hooks and message
 * handlers may change the list while it is walked, hence the loops by index there.
 */
#include "Runtime/Objects/GameObject/GameObject.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/GameObject/IGameObjectServices.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>

ORVEX_IMPLEMENT_CLASS(GameObject, Orvex::GameObject, &Orvex::GameObject::InitializeClass, nullptr,
                      &Orvex::GameObject::CleanupClass)

namespace Orvex
{
namespace
{
ActiveGameObjectLists* s_ActiveGameObjectLists = nullptr;

// Both kinds count as the game object's one transform, which lookups and the repair treat alike.
inline bool IsTransformClassID(int classID)
{
    return classID == ClassID(Transform) || classID == ClassID(RectTransform);
}

// The game object of the transform's father, when both exist.
GameObject* FatherGameObject(const GameObject& gameObject)
{
    Transform* transform = gameObject.QueryTransform();
    Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
    return father != nullptr ? father->GetGameObjectPtr() : nullptr;
}
} // namespace

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return s_ActiveGameObjectLists;
}

// Calling it again keeps the lists that exist, along with the game objects linked into them.
void GameObject::InitializeClass()
{
    if (s_ActiveGameObjectLists == nullptr)
        s_ActiveGameObjectLists = ORVEX_NEW(ActiveGameObjectLists, kMemBaseObject)();
}

void GameObject::CleanupClass()
{
    ORVEX_DELETE(s_ActiveGameObjectLists, kMemBaseObject);
    // With the pointer null, RelinkActiveList leaves objects unlisted instead of reaching for
    // deleted lists.
    s_ActiveGameObjectLists = nullptr;
    MessageRegistry::Destroy();
}

// A new object is switched off and its hierarchy state is unknown, so the first question computes
// it.
GameObject::GameObject(MemoryLabel label)
    : EditorExtension(label), m_Component(label), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_ActiveInHierarchyCache(kActiveStateUnknown), m_IsDestroying(false), m_IsActivating(false),
      m_SupportedMessages(0), m_ActiveListNode(this)
{
}

// The components are not destroyed here: the player destroys them before the game object.
GameObject::~GameObject() = default;

// The mask is collected before the object joins an active list, so whoever finds it there can rely
// on the mask.
void GameObject::PostLoad(int mode)
{
    Super::PostLoad(mode);
    UpdateSupportedMessages();
    RelinkActiveList();
}

void GameObject::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    // Leaves the active list early, so that a walk over that list does not meet an object on its
    // way out.
    m_ActiveListNode.RemoveFromList();
}

void GameObject::InitializeDefaults()
{
    Super::InitializeDefaults();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    // A null name is stored as the empty string.
    m_Name.Create(name ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(UInt32 flags)
{
    Super::SetHideFlags(flags);
    for (const ComponentPair& entry : m_Component)
    {
        if (entry.component != nullptr)
            entry.component->SetHideFlags(flags);
    }
}

// Links both directions and does nothing more: no hook runs, and the message mask stays as it was.
// Cloning and the repair of a component use it because they post-load the component later; other
// callers want AddComponentInternal.
void GameObject::AddComponentEntry(Component& component)
{
    m_Component.push_back(ComponentPair{component.GetClassID(), &component});
    component.m_GameObject = this;
}

void GameObject::AddComponentInternal(Component& component)
{
    NotePictureChange("component added");
    // The entry comes first, because PostLoad may ask the component for its game object. The
    // message mask follows PostLoad, so it sees the component in its loaded state.
    AddComponentEntry(component);
    component.SetHideFlags(GetHideFlags());
    component.PostLoad(IsActiveInHierarchy() ? kPostLoadActivated : kPostLoadSceneCreated);
    UpdateSupportedMessages();
}

// Detaches the component without destroying it; that is left to the caller. The index must be
// valid, as it is not checked.
void GameObject::RemoveComponentAtIndex(int index)
{
    Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (component == nullptr)
        return;
    // The component is out of the list and unlinked before the message goes out, so the remaining
    // components hear of the removal and the removed one does not.
    component->m_GameObject = nullptr;
    MessageData data = MessageData::Pointer(component, ClassID(Component));
    SendMessage(kOnDidRemoveComponent, data);
    UpdateSupportedMessages();
}

// Returns -1 when the component is not listed. A null argument matches the first entry without a
// component.
int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return int(i);
    }
    return -1;
}

// Entries whose component could not be loaded are passed over until the repair drops them.
Component* GameObject::QueryComponentExact(int classID) const
{
    for (const ComponentPair& entry : m_Component)
    {
        if (entry.classID == classID && entry.component != nullptr)
            return entry.component;
    }
    return nullptr;
}

// Returns the first match in list order, so the order of the components decides between several of
// them.
Component* GameObject::QueryComponentDerived(int classID) const
{
    for (const ComponentPair& entry : m_Component)
    {
        if (entry.component != nullptr && IsDerivedFromClassID(entry.classID, classID))
            return entry.component;
    }
    return nullptr;
}

Transform* GameObject::QueryTransform() const
{
    for (const ComponentPair& entry : m_Component)
    {
        // The entry's class and the object's own class are both tested, because before the repair
        // the two may disagree and the cast below needs a real transform.
        if (IsTransformClassID(entry.classID) && entry.component != nullptr &&
            IsTransformClassID(entry.component->GetClassID()))
            return static_cast<Transform*>(entry.component);
    }
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (const ComponentPair& entry : m_Component)
        count += entry.component != nullptr && IsDerivedFromClassID(entry.classID, classID) ? 1 : 0;
    return count;
}

// Returns the first listed component that derives from a class conflicting with the given one, or
// null when there is none or when no services are installed to supply the conflicts.
Component* GameObject::FindConflictingComponent(int classID) const
{
    IGameObjectServices* services = GetIGameObjectServices();
    if (services == nullptr)
        return nullptr;
    dynamic_array<int> conflicts(kMemTempAlloc);
    services->GetComponentConflictList(classID, conflicts);
    for (const ComponentPair& entry : m_Component)
    {
        for (int conflict : conflicts)
        {
            if (entry.component != nullptr && IsDerivedFromClassID(entry.classID, conflict))
                return entry.component;
        }
    }
    return nullptr;
}

// Merges surplus transforms into one and moves it to the front. Returns true when at most one was
// found, which includes the case where one had to be added. For example, with a Transform at 0, a
// collider at 1 and a RectTransform at 2, the RectTransform takes over the Transform's values, the
// Transform is removed, and the list ends as RectTransform, collider, with false returned.
bool GameObject::EnsureSingleTransform(bool preferLater, bool allowPersistent)
{
    int found = 0;
    Transform* kept = nullptr;
    bool kindChosen = false;
    for (int i = 0; i < int(m_Component.size()); ++i)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr || !IsTransformClassID(component->GetClassID()))
            continue;
        ++found;
        Transform* candidate = static_cast<Transform*>(component);
        if (kept == nullptr)
        {
            kept = candidate;
            continue;
        }
        // Leaves a persistent object untouched before anything is merged, unless the caller allows
        // it; CheckConsistency then merely reports the surplus.
        if (!allowPersistent && IsPersistent())
            return false;

        // Same kind, or a kind already chosen once: keep the first. A RectTransform wins over a
        // Transform unless the later one is preferred.
        Transform* dropped = candidate;
        bool copyValues = false;
        // Values are copied once, when the two kinds first meet. Further transforms are dropped
        // without theirs.
        if (kept->GetClassID() != candidate->GetClassID() && !kindChosen)
        {
            kindChosen = true;
            copyValues = true;
            if (kept->GetClassID() != ClassID(RectTransform) || preferLater)
            {
                dropped = kept;
                kept = candidate;
            }
        }
        // Runs while both transforms are still attached, before the dropped one loses its place in
        // the list.
        kept->TakeOverFrom(*dropped, copyValues);
        const int droppedIndex = GetComponentIndex(dropped);
        RemoveComponentAtIndex(droppedIndex);
        // Until it goes it names this game object, so that no other one takes it in meanwhile (the
        // repairs after a load destroy it only once every object is repaired).
        dropped->m_GameObject = this;
        // Removing an entry at or before i shifts the rest down by one, so i steps back to keep
        // the next entry from being skipped. Dropping index 0 at i = 2 leaves i at 1, and the loop
        // goes on at 2.
        DestroySingleObjectWhenSafe(dropped);
        if (droppedIndex <= i)
            --i;
    }

    if (found == 0)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", this);
        if (IGameObjectServices* services = GetIGameObjectServices())
            services->AddComponentWithScriptClass(*this, ClassID(Transform), nullptr, nullptr);
        kept = QueryTransform();
    }

    // The index is searched afresh, since the removals above may have moved the kept transform. It
    // stays -1 when adding a transform failed, and then nothing is moved.
    const int keptIndex = kept ? GetComponentIndex(kept) : -1;
    if (keptIndex > 0)
    {
        const ComponentPair entry = m_Component[keptIndex];
        m_Component.erase(m_Component.begin() + keptIndex);
        m_Component.insert(m_Component.begin(), entry);
    }
    return found <= 1;
}

// Repairs the list in an order that matters: duplicates go first, then entries whose object is
// unavailable, then the stored class IDs are brought in line, then links are checked, and the
// transforms are merged last. By then the remaining entries hold components that name this game
// object.
void GameObject::CheckConsistency()
{
    Super::CheckConsistency();

    // Entries are removed directly here: the component belongs to another entry, to another game
    // object or to nobody, so it must keep its link and hear nothing.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr)
            continue;
        // Compares against later entries only, so the first of several duplicates stays in its
        // place. The index j advances only when nothing was erased, since erasing brings the next
        // entry to j.
        for (size_t j = i + 1; j < m_Component.size();)
        {
            Component* other = m_Component[j].component;
            if (other != nullptr && other->GetInstanceID() == component->GetInstanceID())
            {
                ErrorStringObject(FormatString("Object %s (named '%s') has multiple entries of the same %s component. "
                                               "Removing it!",
                                               GetClassName(), GetName(), other->GetClassName()),
                                  this);
                m_Component.erase(m_Component.begin() + j);
            }
            else
                ++j;
        }
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        // A copy, because the entry is erased below while its class ID and component are still
        // needed.
        const ComponentPair entry = m_Component[i];
        if (entry.component == nullptr || IsObjectAvailable(entry.component->GetInstanceID()))
        {
            ++i;
            continue;
        }
        m_Component.erase(m_Component.begin() + i);
        // Class 17 was dropped from the engine: its leftovers are deleted without a word.
        if (entry.classID == 17)
            DestroyObjectByInstanceID(entry.component->GetInstanceID());
        else
        {
            ErrorStringObject(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                           ClassIDToString(entry.classID)),
                              this);
        }
    }

    // Lookups and message dispatch go by the stored class ID, so it must name the class of the
    // object that was really loaded.
    for (ComponentPair& entry : m_Component)
    {
        if (entry.component != nullptr)
            entry.classID = entry.component->GetClassID();
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        const ComponentPair entry = m_Component[i];
        if (entry.component == nullptr)
        {
            ErrorStringObject(
                FormatString("Failed to load component (%s)! Removing it!", ClassIDToString(entry.classID)), this);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        // A component that names nobody is taken in, while one that names another game object is
        // dropped from this list and keeps its link.
        if (entry.component->m_GameObject == nullptr)
        {
            entry.component->m_GameObject = this;
            ErrorStringObject(FormatString("Component (%s) has a broken GameObject reference. Fixing!",
                                           entry.component->GetClassName()),
                              this);
        }
        else if (entry.component->m_GameObject != this)
        {
            ErrorStringObject(
                FormatString("Failed to load component (%s)! Removing it!", entry.component->GetClassName()), this);
            entry.component->SetHideFlags(kHideFlagsDroppedComponent);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        ++i;
    }

    // Prefers the RectTransform when the kinds differ, whatever their order, and does not touch
    // persistent objects.
    if (!EnsureSingleTransform(false, false))
    {
        if (IsPersistent())
            ErrorStringObject(
                "Prefab has multiple Transform components! Removing them automatically would not be safe.", this);
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", this);
    }
}

// A layer of 32 or more is reported and the old layer stays. The argument is unsigned, so -1
// arrives as a huge value and is refused as well.
void GameObject::SetLayer(UInt32 layer)
{
    if (layer >= 32)
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...31]", this);
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessage(kOnLayersChanged, data);
}

void GameObject::SetTag(UInt16 tag)
{
    m_Tag = tag;
    // The tag decides between the tagged and the untagged list, so a listed object is linked anew.
    // One that is not listed will pick its list when it becomes active.
    if (m_ActiveListNode.IsInList())
        RelinkActiveList();
    MessageData data;
    SendMessage(kOnLayersChanged, data);
}

void GameObject::CopyBasicProperties(const GameObject& source, GameObject& target)
{
    target.m_Layer = source.m_Layer;
    target.m_Tag = source.m_Tag;
    target.m_IsActive = source.m_IsActive;
    target.m_Name = source.m_Name;
    // The switch is copied without a walk or a hook. The target may stand under other fathers than
    // the source, so its state in the hierarchy is left to be computed on demand.
    target.m_ActiveInHierarchyCache = kActiveStateUnknown;
}

// Active means that the object and its fathers are switched on and none is persistent. Take an
// active grandchild under an inactive child of an active root: the grandchild first caches 1, the
// child caches 0 and ends the walk, and the second loop then corrects the grandchild to 0.
bool GameObject::IsActiveInHierarchy() const
{
    // Up the fathers while the answer depends on them: each object first caches its own switch, so
    // the walk ends at a known state, an inactive object or a root. Then every object passed takes
    // the answer. (Hierarchies are as deep as their data makes them: no recursion.)
    const GameObject* stop = this;
    bool active = false;
    for (;;)
    {
        if (stop->m_ActiveInHierarchyCache != kActiveStateUnknown)
        {
            active = stop->m_ActiveInHierarchyCache != 0;
            break;
        }
        // A persistent object, such as a prefab, counts as inactive even when its own switch is
        // on.
        active = stop->m_IsActive && !stop->IsPersistent();
        stop->m_ActiveInHierarchyCache = active ? 1 : 0;
        const GameObject* father = FatherGameObject(*stop);
        if (!active || father == nullptr)
        {
            // Null makes the second loop run up to the root. Otherwise it ends below the inactive
            // object, whose own 0 is already right.
            stop = father == nullptr ? nullptr : stop;
            break;
        }
        stop = father;
    }
    for (const GameObject* walk = this; walk != stop && walk != nullptr; walk = FatherGameObject(*walk))
        walk->m_ActiveInHierarchyCache = active ? 1 : 0;
    return active;
}

void GameObject::Activate()
{
    // Asking also fills the cache, which gives the walk an old state to compare with. Under an
    // inactive father the old and new states are both 0, so the switch is stored and no component
    // is told.
    if (IsActiveInHierarchy())
        return;
    m_IsActive = true;
    RunActivationWalk(kDeactivateNormal);
}

void GameObject::Deactivate(int operation)
{
    if (!IsActiveInHierarchy())
    {
        // Inactive because of its own switch or a father: recording the switch is enough, as the
        // cached 0 stays right.
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    RunActivationWalk(operation);
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kDeactivateNormal);
}

// For changes from outside the switch, such as a new father. An unknown state needs no walk, since
// the next question computes it from the fathers as they are then.
void GameObject::RefreshActivation()
{
    if (m_ActiveInHierarchyCache != kActiveStateUnknown)
        RunActivationWalk(kDeactivateNormal);
}

void GameObject::RunActivationWalk(int operation)
{
    NotePictureChange("activation");
    PostLoadQueue queue(kMemTempAlloc);
    ActivationWalk(operation, queue);
    // Activated components are post-loaded after the walk has ended, when the states of the
    // subtree are settled and the activating marks are cleared. Their hooks may therefore switch
    // game objects again without meeting the error in BeginActivationStep.
    queue.PostLoadAll(kPostLoadActivated, false);
}

bool GameObject::BeginActivationStep(bool& changed, bool& active)
{
    // The mark stays set from here to EndActivationStep, while the children and the Deactivate
    // hooks run. A hook that switches the same object meanwhile gets this error, and no second
    // walk enters it.
    if (m_IsActivating)
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", this);
        return false;
    }
    m_IsActivating = true;
    // A state that was unknown counts as changed, because there is no old one to compare with.
    changed = true;
    if (m_ActiveInHierarchyCache == kActiveStateUnknown)
        active = IsActiveInHierarchy();
    else
    {
        const bool wasActive = m_ActiveInHierarchyCache != 0;
        // Forgetting the old state forces a fresh answer. The walk begins a father before its
        // children, so the father's cache is already up to date when a child asks.
        m_ActiveInHierarchyCache = kActiveStateUnknown;
        active = IsActiveInHierarchy();
        changed = active != wasActive;
    }
    return true;
}

// Tells the components what BeginActivationStep found. Nothing reaches them when the state is
// unchanged, as with a child whose own switch was off before and after.
void GameObject::EndActivationStep(bool changed, bool active, int operation, PostLoadQueue& queue)
{
    if (changed)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (active)
            {
                // The link is set again before the component is queued, since its PostLoad runs
                // later and works with its game object.
                component->m_GameObject = this;
                queue.Add(*component);
            }
            else
                component->Deactivate(operation);
        }
        if (active)
            RelinkActiveList();
        else
            m_ActiveListNode.RemoveFromList();
    }
    m_IsActivating = false;
}

void GameObject::ActivationWalk(int operation, PostLoadQueue& queue)
{
    // Depth first with an explicit stack (hierarchies are as deep as their data makes them),
    // children before their father's own components; the children are counted afresh at every
    // step, as hooks may change them.
    struct Step
    {
        GameObject* gameObject;
        int nextChild;
        bool changed;
        bool active;
    };
    dynamic_array<Step> steps(kMemTempAlloc);
    Step first{this, 0, false, false};
    // Returns with nothing queued when this object is already inside a walk.
    if (!BeginActivationStep(first.changed, first.active))
        return;
    steps.push_back(first);
    while (!steps.empty())
    {
        Step& step = steps.back();
        Transform* transform = step.gameObject->QueryTransform();
        if (transform != nullptr && step.nextChild < transform->GetChildCount())
        {
            // The child index moves on before the push, because the push may move the steps in
            // memory and leave the reference dangling.
            GameObject* child = transform->GetChild(step.nextChild++).GetGameObjectPtr();
            Step next{child, 0, false, false};
            // A child that refuses the step is passed over together with its descendants, and the
            // walk goes on with the next sibling.
            if (child != nullptr && child->BeginActivationStep(next.changed, next.active))
                steps.push_back(next);
            continue;
        }
        // Copied out before the pop, which ends the life of the referenced step.
        const Step done = step;
        steps.pop_back();
        done.gameObject->EndActivationStep(done.changed, done.active, operation, queue);
    }
}

// Leaving first makes repeated calls harmless: the object ends up once, at the end of the list
// that fits its tag, or in no list when it is inactive or the lists do not exist.
void GameObject::RelinkActiveList()
{
    m_ActiveListNode.RemoveFromList();
    if (s_ActiveGameObjectLists == nullptr || !IsActiveInHierarchy())
        return;
    List<GameObject>& list = m_Tag != 0 ? s_ActiveGameObjectLists->tagged : s_ActiveGameObjectLists->untagged;
    list.PushBack(m_ActiveListNode);
}

void GameObject::PrepareComponentsForDestroy()
{
    // From here on UpdateSupportedMessages leaves the mask at 0 and notifies nobody, so components
    // removed during the destruction cause no further mask changes.
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->WillDestroyComponent();
    }
}

// Ors the components' wishes together: masks 1 and 4 give 5. The components are told when the
// result differs from the old mask.
void GameObject::UpdateSupportedMessages()
{
    const UInt32 oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    UInt32 mask = 0;
    for (const ComponentPair& entry : m_Component)
    {
        if (entry.component != nullptr)
            mask |= entry.component->GetSupportedMessages();
    }
    // Stored before the notifications, so a component that asks its game object during the hook
    // sees the new mask.
    m_SupportedMessages = mask;
    if (mask == oldMask)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->SupportedMessagesDidChange(mask);
    }
}

void GameObject::SendMessage(const MessageDescriptor& message, MessageData& data)
{
    const MessageRegistry* registry = GetMessageRegistry();
    if (registry == nullptr || message.messageID < 0)
        return;
    // The count is read again each time: components added during delivery are reached. A handler
    // may run script code that destroys this game object (the delivery ends) or adds and removes
    // components: when the component just handled no longer stands at its index, the list is read
    // again from the start and the components already handled are passed over.
    const SInt32 selfID = GetInstanceID();
    // (A game object not yet in the instance-ID map, one being loaded, runs no script code.)
    const bool mapped = Object::IDToPointer(selfID) == this;
    // Instance IDs rather than pointers, so a component destroyed by a handler can still be
    // compared without being touched.
    dynamic_array<SInt32> handled(kMemTempAlloc);
    bool reread = false;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // A copy, because the handler may change the list and move the entry in memory.
        const ComponentPair entry = m_Component[i];
        if (entry.component == nullptr)
            continue;
        MessageHandler handler = registry->GetHandlerForDispatch(entry.classID, message.messageID);
        if (handler == nullptr)
            continue;
        const SInt32 componentID = entry.component->GetInstanceID();
        if (reread && std::find(handled.begin(), handled.end(), componentID) != handled.end())
            continue;
        // Noted before the handler runs, so a reread caused by that handler does not deliver to
        // the component again.
        handled.push_back(componentID);
        handler(entry.component, message.messageID, data);
        // Once the ID no longer leads here the object is gone, and no member may be read; this
        // test has to come before the list is looked at again.
        if (mapped && Object::IDToPointer(selfID) != this)
            return;
        if (i >= m_Component.size() || m_Component[i].component == nullptr ||
            m_Component[i].component->GetInstanceID() != componentID)
        {
            // Wraps round so that the loop's increment lands on 0. With A, B and C, when B's
            // handler removes A, index 1 now holds C instead of B; the list is read from the
            // start, B is passed over and C gets the message.
            reread = true;
            i = size_t(-1);
        }
    }
}

// Answers without delivering: true when a component's class has a native handler, or when the
// message goes to scripts and the script test accepts it for that component. Without a registry,
// or with a negative message ID, the answer is false.
bool GameObject::WillHandleMessage(const MessageDescriptor& message)
{
    const MessageRegistry* registry = GetMessageRegistry();
    if (registry == nullptr || message.messageID < 0)
        return false;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const ComponentPair entry = m_Component[i];
        if (entry.component == nullptr || !registry->HandlesMessage(entry.classID, message.messageID))
            continue;
        if (registry->GetNativeHandler(entry.classID, message.messageID) != nullptr)
            return true;
        MessageScriptTest scriptTest = registry->GetScriptTest(entry.classID);
        if (scriptTest != nullptr && (message.options & kMessageSendToScripts))
        {
            // The test is given empty data, since no message is being sent here.
            MessageData empty;
            if (scriptTest(entry.component, message.messageID, empty))
                return true;
        }
    }
    return false;
}
} // namespace Orvex

ORVEX_IMPLEMENT_SERIALIZE(Orvex::GameObject)
