/*
 * Registers a game object's view with the network session and moves the observed component's state
 * through a StatePacker. A view sits in two separate session lists: all views, joined in PostLoad,
 * and active views, joined in AddToManager; a flag for each makes leaving it repeatable.
 * SerializeState serves both sending and receiving: for the built-in component kinds it loads the
 * current values, passes them through the packer and writes them back only after a complete read.
 * Script components and script calls are reached through function pointers installed from outside,
 * which stay null until then.
 */
#include "Runtime/Networking/NetworkView.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Modules/IAnimationStateNetworkProvider.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cmath>
#include <vector>

ORVEX_IMPLEMENT_CLASS(NetworkView, NetworkView, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(NetworkView)

namespace
{
ScriptStateSerializer s_ScriptStateSerializer = nullptr;
} // namespace

void SetScriptStateSerializer(ScriptStateSerializer serializer)
{
    s_ScriptStateSerializer = serializer;
}

namespace
{
ScriptRPCCaller s_ScriptRPCCaller = nullptr;
// The function-local static is built on first use, so a name registered during static
// initialisation still finds a constructed list.
std::vector<std::string>& ScriptRPCNames()
{
    static std::vector<std::string> names;
    return names;
}
} // namespace

void SetScriptRPCCaller(ScriptRPCCaller caller)
{
    s_ScriptRPCCaller = caller;
}

// Null until a caller is installed, so test the result before calling it.
ScriptRPCCaller GetScriptRPCCaller()
{
    return s_ScriptRPCCaller;
}

void RegisterScriptRPCMethod(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    std::vector<std::string>& names = ScriptRPCNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
    // The session is told even when the list already held the name; with no manager yet, the list
    // alone keeps it.
    if (NetworkManager* manager = GetNetworkManagerIfExists())
        manager->GetSession().RegisterScriptRPC(name);
}

// This is the live list, not a copy: a later registration can reallocate it and invalidate
// iterators.
const std::vector<std::string>& GetScriptRPCMethodNames()
{
    return ScriptRPCNames();
}

NetworkView::NetworkView(MemoryLabel label) : Behaviour(label)
{
    // Both point at the view itself, not at m_Observed, which SerializeState looks up on each
    // call.
    m_State.observed = this;
    m_State.component = this;
}

NetworkView::~NetworkView()
{
    // After PrepareForDestroy both calls find their flags cleared and do nothing; otherwise they
    // take m_State out of the session before its memory goes. The virtual call resolves to this
    // class's version here.
    RemoveFromManager();
    RemoveFromAllViews();
}

void NetworkView::Reset()
{
    Super::Reset();
    // A component already chosen is kept; the Transform only fills an empty slot.
    if (GetObserved() == nullptr && GetGameObjectPtr() != nullptr)
        m_Observed = GetGameObject().QueryComponent<Transform>();
}

void NetworkView::PostLoad(int mode)
{
    Super::PostLoad(mode);
    NetworkManager* manager = GetNetworkManagerIfExists();
    if (manager == nullptr)
        return;
    manager->GetSession().AddToAllViews(m_State);
    m_InAllViews = true;
    // SetupSceneViewID may replace the whole ID, prefix included, so the prefix is stamped after
    // it. An inactive object skips the setup but can still receive the prefix.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
        SetupSceneViewID();
    // A scene's views carry the prefix of the level that loaded them.
    if ((mode & 1) != 0 && m_State.viewID.IsScene())
        m_State.viewID.levelPrefix = static_cast<UInt32>(manager->GetSession().GetLevelPrefix());
}

void NetworkView::PrepareForDestroy()
{
    // Leaves both lists while the view is still whole, ahead of the base class teardown.
    RemoveFromManager();
    RemoveFromAllViews();
    Super::PrepareForDestroy();
}

void NetworkView::RemoveFromAllViews()
{
    if (!m_InAllViews)
        return;
    // Cleared even if the manager is already gone, so a second call from the destructor returns
    // early.
    m_InAllViews = false;
    if (NetworkManager* manager = GetNetworkManagerIfExists())
        manager->GetSession().RemoveFromAllViews(m_State);
}

void NetworkView::SetupSceneViewID()
{
    // Scene IDs are fixed while authoring; a playing scene keeps the IDs it was saved with, even
    // repeated ones.
    if (IsPlaying())
        return;
    NetworkManager* manager = GetNetworkManagerIfExists();
    if (manager == nullptr)
        return;
    NetworkSession& session = manager->GetSession();
    // Unassigned means prefix 0, id 0 and the allocated type together. Scene(0) differs in its
    // type, so it goes to validation instead of getting a new ID here.
    if (m_State.viewID == NetworkViewID::Unassigned())
    {
        if (session.GetDebugLevel() > 0)
            LogString("Allocating scene view ID to new object");
        m_State.viewID = session.GetNextSceneViewID();
    }
    else
        m_State.viewID = session.ValidateSceneViewID(m_State, m_State.viewID);
}

void NetworkView::AddToManager()
{
    if (NetworkManager* manager = GetNetworkManagerIfExists())
    {
        manager->GetSession().AddView(m_State);
        // Set only once the session has been given the view; without a manager, RemoveFromManager
        // later has nothing to undo.
        m_InManager = true;
    }
}

void NetworkView::RemoveFromManager()
{
    if (!m_InManager)
        return;
    m_InManager = false;
    if (NetworkManager* manager = GetNetworkManagerIfExists())
        manager->GetSession().RemoveView(m_State);
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    // With a manager the session is handed both the state and the new ID to make the change; only
    // without one is the field written directly here.
    if (NetworkManager* manager = GetNetworkManagerIfExists())
        manager->GetSession().SetViewID(m_State, id);
    else
        m_State.viewID = id;
}

void NetworkView::SetObserved(Orvex::Component* observed)
{
    m_Observed = observed;
}

Orvex::Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

namespace
{
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    // A received rotation need not have unit length: (0, 0, 0, 2) has length 2 and becomes (0, 0,
    // 0, 1). A length near zero gives no usable direction to divide out, so identity is returned.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 0.00001F)
        return Quaternionf(0, 0, 0, 1);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// A legacy Animation's states in the provider's order: enabled, weight and time of each. Only a
// state read whole is applied.
bool SerializeAnimationState(Behaviour& observed, StatePacker& packer)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    // Animation derives from Behaviour alone, so the two share their address.
    Animation& animation = *reinterpret_cast<Animation*>(&observed);
    // The count is never put in the packer, so both peers need the same states in the same order;
    // otherwise values land on the wrong state.
    const int count = provider->GetStateCount(animation);
    if (count <= 0)
        return packer.HasChanged();
    std::vector<NetworkAnimationState> states(static_cast<size_t>(count));
    provider->GetStates(animation, states.data(), count);
    for (NetworkAnimationState& state : states)
    {
        // Three values per state in a fixed order: two states give enabled, weight, time, enabled,
        // weight, time.
        packer.SerializeBool(state.enabled);
        packer.SerializeFloat(state.weight, 0.01F);
        packer.SerializeFloat(state.time, 0.01F);
    }
    if (packer.IsReading() && packer.Ok())
        provider->SetStates(animation, states.data(), count);
    return packer.HasChanged();
}
// A rigidbody's state through the physics module: position, rotation, velocity and angular
// velocity. Without the module there is no state.
bool SerializeRigidbodyState(Object& rigidbody, StatePacker& packer)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return packer.HasChanged();
    RigidbodyState state;
    // The current state is fetched even when reading, so any field not overwritten below goes back
    // as it came.
    physics->GetRigidbodyState(rigidbody, state);
    float position[3] = {state.position.x, state.position.y, state.position.z};
    float rotation[4] = {state.rotation.x, state.rotation.y, state.rotation.z, state.rotation.w};
    float velocity[3] = {state.velocity.x, state.velocity.y, state.velocity.z};
    float angular[3] = {state.angularVelocity.x, state.angularVelocity.y, state.angularVelocity.z};
    // These four calls fix the wire order. Sender and receiver both run them, so a change of order
    // breaks peers that still use the old one.
    packer.SerializeVector3(position, 0.00001F);
    packer.SerializeQuaternion(rotation, 0.0001F);
    packer.SerializeVector3(velocity, 0.00001F);
    packer.SerializeVector3(angular, 0.00001F);
    if (packer.IsReading() && packer.Ok())
    {
        state.position = Vector3f(position[0], position[1], position[2]);
        state.rotation = NormalizedOrIdentity(Quaternionf(rotation[0], rotation[1], rotation[2], rotation[3]));
        state.velocity = Vector3f(velocity[0], velocity[1], velocity[2]);
        state.angularVelocity = Vector3f(angular[0], angular[1], angular[2]);
        physics->SetRigidbodyState(rigidbody, state);
    }
    return packer.HasChanged();
}
} // namespace

bool NetworkView::SerializeState(StatePacker& packer, const NetworkMessageInfoRecord& info)
{
    Orvex::Component* observed = GetObserved();
    if (observed == nullptr)
        return false;
    // Animation, MonoBehaviour and Rigidbody accept derived classes; Transform below must match
    // exactly, so a class derived from it reaches the error.
    if (IsDerivedFromClassID(observed->GetClassID(), ClassID(Animation)))
        return SerializeAnimationState(static_cast<Behaviour&>(*observed), packer);
    // Without an installed serializer the && stops at false. Of all the branches, only this one
    // uses info.
    if (IsDerivedFromClassID(observed->GetClassID(), ClassID(MonoBehaviour)))
        return s_ScriptStateSerializer != nullptr &&
               s_ScriptStateSerializer(static_cast<Behaviour&>(*observed), packer, info);
    if (IsDerivedFromClassID(observed->GetClassID(), ClassID(Rigidbody)))
        return SerializeRigidbodyState(*observed, packer);
    if (observed->GetClassID() != ClassID(Transform))
    {
        ErrorStringObject(
            FormatString("Network View synchronization of  %s is not supported. Pack the state manually from a "
                         "script.",
                         GetName()),
            this);
        return false;
    }
    auto& transform = static_cast<Transform&>(*observed);
    // Local values leave out the parent's movement, so matching world poses on two peers also need
    // matching parents.
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    float p[3] = {position.x, position.y, position.z};
    float r[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
    float s[3] = {scale.x, scale.y, scale.z};
    packer.SerializeVector3(p, 0.00001F);
    packer.SerializeQuaternion(r, 0.0001F);
    packer.SerializeVector3(s, 0.00001F);
    if (packer.IsReading() && packer.Ok())
    {
        const Vector3f newPosition(p[0], p[1], p[2]);
        const Quaternionf newRotation = NormalizedOrIdentity(Quaternionf(r[0], r[1], r[2], r[3]));
        const Vector3f newScale(s[0], s[1], s[2]);
        // A received pose equal to the present one skips SetLocalTRS. The comparison uses the
        // rotation after normalising, not the raw values.
        if (!(newPosition == position && newRotation == rotation && newScale == scale))
            transform.SetLocalTRS(newPosition, newRotation, newScale);
    }
    // When reading, this is still the packer's changed flag and not a sign of success; a failed
    // read shows in packer.Ok().
    return packer.HasChanged();
}
