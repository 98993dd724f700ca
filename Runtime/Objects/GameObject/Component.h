#pragma once
// Orvex::Component: the base of everything attached to a game object (transforms, renderers,
// colliders, cameras, script components). It links to its game object and offers the hooks that
// the game object calls as its components, activation and life change.

#include "Runtime/Objects/BaseClasses/EditorExtension.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

struct MessageDescriptor;
struct MessageData;

// Why a component's Deactivate hook runs.
enum DeactivateOperation : int
{
    kDeactivateNormal = 0,              // the game object left the active hierarchy
    kDeactivateComponentRemoved = 1,    // the component is being removed
    kDeactivateGameObjectDestroyed = 2, // the game object is being destroyed
};

namespace Orvex
{
class GameObject;

class Component : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(Component, EditorExtension)
    ORVEX_DECLARE_SERIALIZE

    explicit Component(MemoryLabel label) : EditorExtension(label), m_GameObject(nullptr) {}

    // The game object's name when attached, else the class name.
    const char* GetName() const override;
    // Renames the game object when attached.
    void SetName(const char* name) override;
    // Every component class's override calls it first.
    void PostLoad(int mode) override {}
    // Re-attaches a component whose game object does not list it; it is post-loaded once the
    // repairs of the load are done.
    void CheckConsistency() override;

    // The messages this component wants its game object to generate (a bit mask whose meaning is
    // agreed between senders and receivers); the game object ors them over its components.
    virtual UInt32 GetSupportedMessages() { return 0; }
    // The game object's mask changed.
    virtual void SupportedMessagesDidChange(UInt32 mask) {}
    // The game object is about to be destroyed.
    virtual void WillDestroyComponent() {}
    // The game object left the active hierarchy (see DeactivateOperation).
    virtual void Deactivate(int operation) {}

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    // True when attached to a game object that is active in the hierarchy.
    bool IsActive() const;

    // Sends the message to the game object's components; nothing when detached.
    void SendMessage(const MessageDescriptor& message, MessageData& data);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // Copies between objects keep the target's own links.
        if (!(transfer.GetFlags() & kIgnoreObjectLinks))
        {
            ObjectPointerReference<GameObject> gameObject(m_GameObject, "m_GameObject");
            transfer.Transfer(gameObject, "m_GameObject", kObjectLinkMetaFlags);
        }
    }

private:
    friend class GameObject;
    // The rest of taking the component back, once its game object's list is repaired.
    static void FinishTakingBack(Object& object);

    GameObject* m_GameObject;
};
} // namespace Orvex
