#pragma once
// Behaviour: the base of every component that can be switched on and off (scripts, cameras,
// lights, audio listeners, GUI layers, ...). It adds the serialized switch m_Enabled and the rule
// that ties enabling, activation and loading together: a behaviour is in its update lists exactly
// when it is enabled and its game object is active in the hierarchy. Loading, instantiation and
// activation reach the lists through PostLoad; switching through SetEnabled; leaving the active
// hierarchy through Deactivate. AddToManager and RemoveFromManager are therefore always called
// alternately, starting with an add; a subclass links its own list nodes there:
//   void MyBehaviour::AddToManager() { GetBehaviourManager().AddBehaviour(m_UpdateNode, m_ExecutionOrder); }
//   void MyBehaviour::RemoveFromManager() { m_UpdateNode.RemoveFromList(); }

#include "Runtime/Objects/GameObject/Component.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"

class Behaviour : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Behaviour, Orvex::Component)
    ORVEX_DECLARE_SERIALIZE

    // Enabled, and in no update list.
    explicit Behaviour(MemoryLabel label) : Component(label), m_Enabled(1), m_IsAdded(false) {}

    // Joins or leaves the update lists by the enabled and active-in-hierarchy state.
    void PostLoad(int mode) override;
    // The game object left the active hierarchy, or the behaviour is being removed: it leaves its
    // update lists.
    void Deactivate(int operation) override;

    // What the update lists call; nothing here.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // Stores the switch and joins or leaves the update lists accordingly; nothing when unchanged.
    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled != 0; }
    // Whether the behaviour is in its update lists.
    bool IsAddedToManager() const { return m_IsAdded; }

    // Joins (enabled) or leaves the update lists when `active` (its game object is active in the
    // hierarchy); leaves them when not active.
    void UpdateEnabledState(bool active);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        if constexpr (!TransferFunction::IsRemapping())
        {
            transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
            transfer.Align();
        }
    }

protected:
    // Link and unlink the subclass's list nodes; the base has none.
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

private:
    enum : UInt32
    {
        kEnabledMetaFlags = 0x101
    };

    UInt8 m_Enabled;
    bool m_IsAdded;
};
