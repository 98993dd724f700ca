#pragma once
// NetworkView (class 148): the component that puts a game object on the network. It carries the
// object's view ID, names the component whose state it synchronises ("m_Observed", the game
// object's Transform by default) and how that state travels ("m_StateSynchronization": 0 off,
// 1 reliable and delta-compressed, anything else unreliable and whole). While enabled and active
// it is one of the network manager's views. Once loaded it counts among all the manager's views,
// over which scene IDs are numbered; a view loaded with a scene takes the manager's level prefix.
//
// A Transform's state is its local position (threshold 0.00001), local rotation (0.0001) and local
// scale (0.00001); a legacy Animation's is enabled, weight (0.01) and time (0.01) of each of its
// states, through the animation module's network provider (none published: no state); a
// rigidbody's is its position (0.00001), rotation (0.0001), velocity and angular velocity (0.00001)
// through the physics module (none published: no state); a script
// component's is what its "OnSerializeNetworkView" reads or writes. Any other
// observed component is refused with an error at each send.
//
// Main thread only.

#include "Runtime/Networking/NetworkSession.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"

#include <string>
#include <vector>

namespace Orvex
{
class Component;
}

// The stored form of a view ID: the level prefix is not stored.
struct NetworkViewIDField
{
    NetworkViewID* id;
    static const char* GetTypeString() { return "NetworkViewID"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id->id, "m_ID");
        transfer.Transfer(id->type, "m_Type");
    }
};

// A script component's state: its "OnSerializeNetworkView" called with a script bit stream over the
// packer and the message information; the answer is the packer's changed flag. The script face
// installs it; without it a script component has no state.
using ScriptStateSerializer = bool (*)(Behaviour& script, StatePacker& packer, const NetworkMessageInfoRecord& info);
void SetScriptStateSerializer(ScriptStateSerializer serializer);

// Runs an arriving script call on the scripts of the view's game object (the script face installs
// it); the stream stands after the call's header. Without it calls reach no script.
using ScriptRPCCaller = bool (*)(NetworkView& view, const std::string& name, RakNet::BitStream& stream,
                                 const RakNet::SystemAddress& sender, RakNet::Time timestamp);
void SetScriptRPCCaller(ScriptRPCCaller caller);
ScriptRPCCaller GetScriptRPCCaller();
// A script method with the RPC attribute: its name is registered with the network manager's
// session now and with every manager made later.
void RegisterScriptRPCMethod(const char* name);
const std::vector<std::string>& GetScriptRPCMethodNames();

class NetworkView : public Behaviour, public INetworkObserved
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    ORVEX_DECLARE_SERIALIZE

    explicit NetworkView(MemoryLabel label);
    ~NetworkView() override;

    void Reset() override;
    void PostLoad(int mode) override;
    void PrepareForDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const NetworkViewID& GetViewID() const { return m_State.viewID; }
    void SetViewID(const NetworkViewID& id);
    SInt32 GetStateSynchronization() const { return m_State.stateSynchronization; }
    void SetStateSynchronization(SInt32 mode) { m_State.stateSynchronization = mode; }
    void SetObserved(Orvex::Component* observed);
    Orvex::Component* GetObserved() const;
    NetworkViewState& GetState() { return m_State; }

    bool SerializeState(StatePacker& packer, const NetworkMessageInfoRecord& info) override;
    // Outside play mode an unassigned or repeated scene ID becomes the manager's next scene ID; a
    // playing scene (the player always) keeps its IDs.
    void SetupSceneViewID();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void RemoveFromAllViews();

    PPtr<Orvex::Component> m_Observed;
    NetworkViewState m_State;
    bool m_InManager = false;
    bool m_InAllViews = false;
};

template<typename TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_State.stateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    NetworkViewIDField field{&m_State.viewID};
    transfer.Transfer(field, "m_ViewID");
}
