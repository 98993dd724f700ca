#pragma once
// Orvex::GameObject: a bag of components with a layer, a tag, a name and an active switch. Once
// checked, its transform (a Transform or a RectTransform) stands at index 0 of its component list;
// messages reach the components in list order.
//
// Activation: a game object is active in the hierarchy when its own switch is on, it is not
// persistent (an object stored in a file, such as a prefab, is never active) and its parent's
// game object is active in the hierarchy. Changing that state walks the hierarchy, children first:
// components of objects that become active run PostLoad(8) after the whole walk, components of
// objects that become inactive get Deactivate. Active objects sit in one of two lists (tagged and
// untagged) that searches by tag or name walk.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/BaseClasses/EditorExtension.h"
#include "Runtime/Objects/GameObject/Component.h"

class PostLoadQueue;
class Transform;
struct MessageDescriptor;
struct MessageData;

namespace Orvex
{
class GameObject : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    ORVEX_DECLARE_SERIALIZE

    // One entry of the component list: the component's class when it was added or last checked,
    // and the component. Serialized as a pair of "int" and "PPtr<Component>".
    struct ComponentPair
    {
        SInt32 classID;
        Component* component;

        static const char* GetTypeString() { return "pair"; }

        template<typename TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(classID, "first");
            ObjectPointerReference<Component> reference(component, "m_Component");
            transfer.Transfer(reference, "second");
            // The stored class ID is only a hint: typed lookups trust the entry, so it takes the
            // class of the component the reference found.
            if constexpr (TransferFunction::IsReading())
            {
                if (component != nullptr)
                    classID = component->GetClassID();
            }
        }
    };
    typedef dynamic_array<ComponentPair> ComponentList;

    // The active-in-hierarchy cache value that means "recompute".
    enum : UInt8
    {
        kActiveStateUnknown = 255
    };

    explicit GameObject(MemoryLabel label);
    ~GameObject() override;

    // Recomputes the supported-message mask, then joins the right active list.
    void PostLoad(int mode) override;
    // Repairs the component list after loading (duplicates, missing or foreign components, broken
    // links, one transform at index 0), logging each repair.
    void CheckConsistency() override;
    void InitializeDefaults() override;
    // Leaves the active list, so that the destructor touches no other object (it may run on
    // another thread).
    void PrepareForDestroy() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Stores the flags and passes them to every component.
    void SetHideFlags(UInt32 flags) override;

    // Components.
    // Appends the component, attaches it, gives it the hide flags, PostLoad(8) when active in the
    // hierarchy else PostLoad(0), and updates the supported messages.
    void AddComponentInternal(Component& component);
    // Appends the entry and attaches the component, nothing else.
    void AddComponentEntry(Component& component);
    // Removes the entry (later ones move down), detaches the component, sends
    // "OnDidRemoveComponent" with it and updates the supported messages.
    void RemoveComponentAtIndex(int index);
    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].component; }
    // The same, null for an entry whose component could not be loaded (until CheckConsistency
    // drops such entries): code that walks loaded components uses this one.
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].component; }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    const ComponentList& GetComponentList() const { return m_Component; }
    int GetComponentIndex(const Component* component) const;
    Component* QueryComponentExact(int classID) const;
    Component* QueryComponentDerived(int classID) const;
    template<typename T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentDerived(T::kClassID));
    }
    // The first Transform or RectTransform (by the component's own class, whatever its entry says).
    Transform* QueryTransform() const;
    int CountDerivedComponents(int classID) const;
    // The first component, in list order, whose class derives from a class the given class
    // conflicts with; null when none.
    Component* FindConflictingComponent(int classID) const;
    // Keeps one transform (see the .cpp); true when the object ends with one transform without
    // having had several.
    bool EnsureSingleTransform(bool preferLater, bool allowPersistent);

    // Layer, tag, name.
    UInt32 GetLayer() const { return m_Layer; }
    // Layers are 0 to 31; another value is refused with an error. Sends "OnLayersChanged".
    void SetLayer(UInt32 layer);
    UInt16 GetTag() const { return m_Tag; }
    // Stores the tag, moves the object to the right active list and sends "OnLayersChanged".
    void SetTag(UInt16 tag);
    // Copies layer, tag, active switch and name, and marks the target's active state unknown.
    static void CopyBasicProperties(const GameObject& source, GameObject& target);

    // Activation.
    bool IsSelfActive() const { return m_IsActive; }
    bool IsActiveInHierarchy() const;
    void Activate();
    void Deactivate(int operation);
    void SetActive(bool active);
    // After a parent change: walks the hierarchy when the active state is known.
    void RefreshActivation();
    bool IsActivating() const { return m_IsActivating; }
    bool IsBeingDestroyed() const { return m_IsDestroying; }
    // Marks the object as being destroyed and tells every component.
    void PrepareComponentsForDestroy();

    // Messages.
    UInt32 GetSupportedMessages() const { return m_SupportedMessages; }
    // Ors the components' supported messages (0 while being destroyed) and tells every component
    // when the mask changed.
    void UpdateSupportedMessages();
    // Delivers the message to every component whose class handles it, in list order.
    void SendMessage(const MessageDescriptor& message, MessageData& data);
    // True when some component would act on the message.
    bool WillHandleMessage(const MessageDescriptor& message);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Class callbacks: the active-game-object lists; the cleanup also frees the message registry.
    static void InitializeClass();
    static void CleanupClass();

private:
    void RunActivationWalk(int operation);
    void ActivationWalk(int operation, PostLoadQueue& queue);
    // One object's part of the walk: before its children (false when it is already being walked)
    // and after them.
    bool BeginActivationStep(bool& changed, bool& active);
    void EndActivationStep(bool changed, bool active, int operation, PostLoadQueue& queue);
    void RelinkActiveList();

    ComponentList m_Component;
    UInt32 m_Layer;
    UInt16 m_Tag;
    bool m_IsActive;
    mutable UInt8 m_ActiveInHierarchyCache;
    bool m_IsDestroying;
    bool m_IsActivating;
    UInt32 m_SupportedMessages;
    ConstantString m_Name;
    ListNode<GameObject> m_ActiveListNode;
};

template<typename TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if (!(transfer.GetFlags() & kIgnoreObjectLinks))
        transfer.Transfer(m_Component, "m_Component", kObjectLinkMetaFlags);
    transfer.Transfer(m_Layer, "m_Layer");
    // The name travels as a string; one read from data is kept under the label String.
    CoreString name;
    if constexpr (!TransferFunction::IsReading())
        name = m_Name.c_str();
    transfer.Transfer(name, "m_Name");
    if constexpr (TransferFunction::IsReading())
        m_Name.Create(name.c_str(), kMemString);
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // Objects stored before the active switch was serialized were all active.
    if (transfer.IsVersionAtMost(3) && IsPersistent())
        m_IsActive = true;
}

// The two lists of game objects that are active in the hierarchy.
struct ActiveGameObjectLists
{
    List<GameObject> tagged;
    List<GameObject> untagged;
};
// Null outside the GameObject class's life (its init to its cleanup callback).
ActiveGameObjectLists* GetActiveGameObjectLists();
} // namespace Orvex
