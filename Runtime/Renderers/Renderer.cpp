/*
 * Ties a renderer component to the renderer scene and maintains the state drawing needs: world
 * matrix, bounds, material slots, subset indices, custom properties and sorting key. Entering the
 * scene is deferred: the renderer is linked into a pending queue, and ProcessPendingSceneUpdates,
 * which cameras run before culling, adds it and refreshes its node. Leaving the scene happens at
 * once. Changes to transform, mesh or materials only set dirty flags, and UpdateTransformInfo
 * recomputes what they cover. The two queues are shared by all renderers and last until
 * CleanupClass.
 */
#include "Runtime/Renderers/Renderer.h"

#include "Runtime/Core/Math/Geometry/AABBUtility.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TagManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>

ORVEX_IMPLEMENT_ABSTRACT_CLASS(Renderer, Renderer, &Renderer::InitializeClass, nullptr, &Renderer::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(Renderer)

namespace RendererDetail
{
// The renderers whose registration waits for the next ProcessPendingSceneUpdates, and those
// queued again while it ran.
List<Renderer>* s_PendingQueue = nullptr;
List<Renderer>* s_DeferredQueue = nullptr;

// Made on first use. CleanupClass deletes the list and nulls the pointer, so a later call would
// make a new one.
List<Renderer>& PendingQueue()
{
    if (s_PendingQueue == nullptr)
        s_PendingQueue = ORVEX_NEW(List<Renderer>, kMemRenderer)();
    return *s_PendingQueue;
}

List<Renderer>& DeferredQueue()
{
    if (s_DeferredQueue == nullptr)
        s_DeferredQueue = ORVEX_NEW(List<Renderer>, kMemRenderer)();
    return *s_DeferredQueue;
}

// Bit of a game object's supported messages set when a component handles "OnWillRenderObject".
const UInt32 kSupportsOnWillRenderObject = 1 << 4;
} // namespace RendererDetail

// A scene handle of -1 means not registered; AddToScene tests for exactly that value.
Renderer::Renderer(MemoryLabel label, RendererType type)
    : Orvex::Component(label), BaseRenderer(type), m_SceneHandle(-1), m_Materials(label), m_SubsetIndices(label),
      m_PendingNode(this), m_Enabled(true), m_SortingLayerID(0), m_SortingOrder(0), m_SortingLayerValue(0)
{
    m_LightProbeUsage = 1;
    m_ReflectionProbeUsage = 1;
}

Renderer::~Renderer()
{
    // A queue that still linked this member node would point into the destroyed renderer.
    m_PendingNode.RemoveFromList();
}

void Renderer::InitializeClass()
{
    RegisterMessageHandler(ClassID(Renderer), kOnTransformChanged, &Renderer::OnTransformChangedMessage,
                           kIntMessageParameter);
    RegisterMessageHandler(ClassID(Renderer), kOnLayersChanged, &Renderer::OnLayersChangedMessage, kNoMessageParameter);
    RegisterRendererAnimationBindings();
    // Cameras bring in the queued registrations before they cull.
    RendererScene::SetPendingUpdatesHook(&Renderer::ProcessPendingSceneUpdates);
}

void Renderer::CleanupClass()
{
    using namespace RendererDetail;
    UnregisterRendererAnimationBindings();
    // The hook goes before the queues, because running ProcessPendingSceneUpdates after the
    // deletes would create them again.
    RendererScene::SetPendingUpdatesHook(nullptr);
    ORVEX_DELETE(s_PendingQueue, kMemRenderer);
    ORVEX_DELETE(s_DeferredQueue, kMemRenderer);
    s_PendingQueue = nullptr;
    s_DeferredQueue = nullptr;
}

void Renderer::OnTransformChangedMessage(Object* receiver, int, MessageData&)
{
    Renderer* renderer = static_cast<Renderer*>(receiver);
    renderer->SetTransformDirty();
    renderer->MarkBoundsDirty();
}

void Renderer::OnLayersChangedMessage(Object* receiver, int, MessageData&)
{
    Renderer* renderer = static_cast<Renderer*>(receiver);
    // A renderer outside the scene needs nothing here, as RefreshSceneNode reads the layer when it
    // is registered.
    if (renderer->IsInScene())
        GetRendererScene().GetNode(renderer->m_SceneHandle).layer = renderer->GetLayer();
}

// --- Object and component ------------------------------------------------------------------------

void Renderer::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    m_PendingNode.RemoveFromList();
    // A node left behind would point at the freed renderer.
    if (IsInScene())
    {
        // Goes to the scene directly instead of through RemoveFromScene, so this step sends no
        // BecameInvisible message or callback from an object being destroyed.
        GetRendererScene().RemoveRenderer(m_SceneHandle);
        m_SceneHandle = -1;
    }
}

void Renderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The mode is a set of bits. Mode 1 skips this step but looks up the sorting layer below;
    // modes 0 and 2 do the reverse.
    if ((mode & 1) == 0)
        QueueSceneRegistration();
    if ((mode & 0xD) != 0)
        UpdateSortingLayerValue();
    // An active object's renderer is linked even if it is already in the scene, so that its node
    // is refreshed with the loaded values. A disabled one is linked as well, and
    // UpdateSceneRegistration then keeps it out.
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        LinkIntoPendingQueue();
    else
        m_PendingNode.RemoveFromList();
    // Comes last because the key is built from the layer value that may just have been updated.
    m_SortingKey = ComputeSortingKey(m_SortingLayerValue, m_SortingOrder);
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    SyncSubsetIndicesToMaterials();
}

void Renderer::Reset()
{
    Super::Reset();
    SetMaterialCount(1);
}

void Renderer::SupportedMessagesDidChange(UInt32 mask)
{
    // Outside the scene the mask can be ignored: RefreshSceneNode asks the game object for it at
    // registration.
    if (IsInScene())
        GetRendererScene().GetNode(m_SceneHandle).wantsOnWillRenderObject =
            (mask & RendererDetail::kSupportsOnWillRenderObject) != 0 ? 1 : 0;
}

void Renderer::Deactivate(int operation)
{
    Super::Deactivate(operation);
    // Removal does not ask ShouldBeInScene first, and unlinking the node also cancels a
    // registration that is still waiting.
    RemoveFromScene();
    m_PendingNode.RemoveFromList();
}

// --- Visibility ------------------------------------------------------------------------------------

void Renderer::BecameVisible()
{
    // The flag changes before any handler runs, so a handler that takes the renderer out of the
    // scene gets a matching BecameInvisible.
    m_IsVisible = true;
    InvokeEventCallbacks(0);
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessage(kOnBecameVisible, data);
    }
}

void Renderer::BecameInvisible()
{
    // Cleared first, so a handler that removes the renderer from the scene does not set off a
    // second round. Message and callbacks run in the opposite order to BecameVisible.
    m_IsVisible = false;
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessage(kOnBecameInvisible, data);
    }
    InvokeEventCallbacks(1);
}

int Renderer::GetLayer() const
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

// --- Transform information ------------------------------------------------------------------------

Transform* Renderer::GetTransformForRendering() const
{
    // Having subset indices is what counts as statically batched here. The game object's own
    // transform is then ignored, even when the batch root is null.
    if (!m_SubsetIndices.empty())
        return m_StaticBatchRoot.Dereference();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

void Renderer::UpdateTransformInfo()
{
    if (m_TransformDirty)
    {
        // A statically batched renderer without a root, or a renderer without a transform, draws
        // with the identity (its vertices are already in world space).
        if (Transform* transform = GetTransformForRendering())
            m_TransformInfo.transformType = int(transform->GetLocalToWorldMatrix(m_TransformInfo.worldMatrix));
        else
        {
            m_TransformInfo.worldMatrix.SetIdentity();
            m_TransformInfo.transformType = 0;
        }
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // The world box depends on both the matrix and the local box, so it is computed after the two
    // steps above.
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

void Renderer::MarkBoundsDirty()
{
    // Two records are kept: the renderer's own flag, read by UpdateTransformInfo, and the scene's,
    // which exists only while the renderer is registered.
    SetBoundsDirtyFlag();
    if (IsInScene())
        GetRendererScene().MarkBoundsDirty(m_SceneHandle);
}

// --- Scene registration -----------------------------------------------------------------------------

bool Renderer::ShouldBeInScene() const
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Renderer::UpdateSceneRegistration()
{
    if (ShouldBeInScene())
    {
        // Does nothing for a renderer that is already registered, which then simply has its node
        // refreshed.
        AddToScene();
        // A scene locked by culling's callbacks refuses the node: the next update tries again.
        if (!IsInScene())
        {
            // ProcessPendingSceneUpdates unlinked the node before calling, so it can be linked
            // into the pending queue again and ends up in the deferred one.
            QueueSceneRegistration();
            return;
        }
        RefreshSceneNode();
    }
    else
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    // The check prevents a second node for the same renderer. The handle can still be -1
    // afterwards if the scene refused.
    if (m_SceneHandle == -1)
        m_SceneHandle = GetRendererScene().AddRenderer(*this);
}

void Renderer::RemoveFromScene()
{
    if (!IsInScene())
        return;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    // The handle is cleared before BecameInvisible, so handlers already see the renderer as out of
    // the scene and a nested removal returns at once.
    m_SceneHandle = -1;
    if (m_IsVisible)
        BecameInvisible();
}

void Renderer::RefreshSceneNode()
{
    if (!IsInScene())
        return;
    RendererScene& scene = GetRendererScene();
    scene.SetBounds(m_SceneHandle, GetWorldAABB());
    SceneNode& node = scene.GetNode(m_SceneHandle);
    // Cleared only once SetBounds has stored the current box, since the flag says that the node's
    // box is stale.
    node.boundsDirty = 0;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    node.wantsOnWillRenderObject =
        gameObject != nullptr && (gameObject->GetSupportedMessages() & RendererDetail::kSupportsOnWillRenderObject) != 0
            ? 1
            : 0;
    node.layer = GetLayer();
    // LOD groups come with the level-of-detail code; until then no renderer is in one.
    node.lodMask = 0;
    node.lodGroup = 0;
}

void Renderer::LinkIntoPendingQueue()
{
    List<Renderer>& queue = RendererDetail::PendingQueue();
    // At the head; a renderer already there stays.
    ListNode<Renderer>* head = queue.GetRoot().GetNext();
    // Without this test a node that is already first would be inserted next to itself.
    if (head == &m_PendingNode)
        return;
    List<Renderer>::PushBack(*head, m_PendingNode);
}

void Renderer::QueueSceneRegistration()
{
    const bool shouldBeInScene = ShouldBeInScene();
    // A renderer that is queued and then disabled also returns here, since it neither should be
    // nor is in the scene. It stays queued, and UpdateSceneRegistration checks again before adding
    // anything.
    if (shouldBeInScene == IsInScene())
        return;
    if (shouldBeInScene)
    {
        // A node that is already linked keeps its place, so one waiting in the deferred queue is
        // not pulled forward.
        if (!m_PendingNode.IsInList())
            LinkIntoPendingQueue();
        return;
    }
    RemoveFromScene();
    m_PendingNode.RemoveFromList();
    InvokeEventCallbacks(1);
}

void Renderer::SendWillRenderObject()
{
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessage(kOnWillRenderObject, data);
    }
}

void Renderer::ProcessPendingSceneUpdates(bool includeDeferred)
{
    using namespace RendererDetail;
    List<Renderer>& pending = PendingQueue();
    List<Renderer>& deferred = DeferredQueue();
    // Renderers put off by an earlier call come back only when the caller asks for them; otherwise
    // they stay deferred.
    if (includeDeferred)
    {
        while (!deferred.IsEmpty())
            pending.PushBack(*deferred.GetRoot().GetNext());
    }
    // The queue is taken whole; renderers queued while it runs wait for the deferred queue.
    List<Renderer> running;
    // PushBack moves a node out of the list it was in, which is what lets these loops end.
    while (!pending.IsEmpty())
        running.PushBack(*pending.GetRoot().GetNext());
    while (!running.IsEmpty())
    {
        // The head is read afresh each time because an update can run handlers that unlink other
        // renderers. The node is unlinked before its own update so that the update can queue it
        // again.
        ListNode<Renderer>* node = running.GetRoot().GetNext();
        node->RemoveFromList();
        node->GetData()->UpdateSceneRegistration();
    }
    // Whatever was queued during the run moves aside, so a renderer that keeps being refused
    // cannot hold this call in a loop.
    while (!pending.IsEmpty())
        deferred.PushBack(*pending.GetRoot().GetNext());
}

// --- Settings -----------------------------------------------------------------------------------------

void Renderer::SetEnabled(bool enabled)
{
    // Stored first, because ShouldBeInScene reads it. Enabling waits for the next scene update,
    // while disabling takes effect immediately.
    m_Enabled = enabled;
    QueueSceneRegistration();
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || count == int(m_Materials.size()))
        return;
    m_Materials.resize(size_t(count));
    // The subset indices follow the new slot count before the bounds are marked, as a statically
    // batched renderer takes its box from them.
    SyncSubsetIndicesToMaterials();
    MarkBoundsDirty();
}

Orvex::Material* Renderer::MakeMaterialInstance(int index, bool quiet)
{
    Orvex::Material* instance = nullptr;
    if (index < GetMaterialCount())
    {
        // Getting the same material back means there is nothing to store. Otherwise the new
        // instance replaces the shared material in this slot only.
        Orvex::Material* material = m_Materials[index].Dereference();
        instance = Orvex::Material::InstantiateForRenderer(material, *this, quiet);
        if (instance == material)
            return instance;
    }
    else
        instance = Orvex::Material::InstantiateForRenderer(nullptr, *this, quiet);
    // Grows the slots but never shrinks them: with one slot and index 3 the count becomes 4. The
    // index must not be negative.
    SetMaterialCount(std::max(GetMaterialCount(), index + 1));
    m_Materials[index] = instance;
    return instance;
}

void Renderer::SyncSubsetIndicesToMaterials()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t previous = m_SubsetIndices.size();
    // Existing entries are kept and new slots map to their own number: {4, 5} grown to four slots
    // becomes {4, 5, 2, 3}, and cut to one slot becomes {4}.
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = previous; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = UInt32(i);
    MarkBoundsDirty();
}

void Renderer::SetSubsetIndex(int index, int subset)
{
    if (m_SubsetIndices.empty())
    {
        // The first call fills in slot numbers before storing the value, so with three materials
        // SetSubsetIndex(1, 7) gives {0, 7, 2}. An index out of range stores nothing but still
        // leaves the list filled.
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = UInt32(i);
    }
    if (index >= 0 && index < int(m_SubsetIndices.size()))
        m_SubsetIndices[index] = UInt32(subset);
    MarkBoundsDirty();
}

void Renderer::ClearSubsetIndices()
{
    // An empty list ends static batching, so the matrix comes from the game object's transform
    // again. UpdateCachedMesh marks the transform dirty itself after calling this.
    m_SubsetIndices.clear_dealloc();
    MarkBoundsDirty();
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    m_StaticBatchRoot = root;
    SetTransformDirty();
    MarkBoundsDirty();
}

ShaderPropertySheet& Renderer::GetOrCreateCustomProperties()
{
    // Copy on write: a count other than 1 means someone else holds the sheet, and changing it
    // would change what they see. The copy is made before this renderer's reference is released,
    // while the source is sure to exist.
    if (m_CustomProperties == nullptr)
        m_CustomProperties = ORVEX_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    else if (m_CustomProperties->GetRefCount() != 1)
    {
        ShaderPropertySheet* copy = ORVEX_NEW(ShaderPropertySheet, kMemShader)(kMemShader, *m_CustomProperties);
        ThreadSharedObject::Release(m_CustomProperties, kMemShader);
        m_CustomProperties = copy;
    }
    return *m_CustomProperties;
}

void Renderer::ClearCustomProperties()
{
    // Gives up this renderer's reference only; other holders keep the sheet.
    ThreadSharedObject::Release(m_CustomProperties, kMemShader);
    m_CustomProperties = nullptr;
}

// --- Sorting ------------------------------------------------------------------------------------------

UInt32 Renderer::ComputeSortingKey(int layerValue, int order)
{
    // The layer fills the high half and the order the low half, and the offset makes signed values
    // compare correctly as unsigned. Layer 0 with order 0 gives 0x80008000, order -1 wraps to
    // 0x80007FFF just below it, and layer 1 gives 0x80018000. With both at -32768 the key is 0.
    return (UInt32(layerValue) << 16) + UInt32(order) + 0x80008000U;
}

// Looks up the layer's current value by its ID, or takes 0 without a tag manager. The sorting key
// is not touched, so callers recompute it afterwards.
void Renderer::UpdateSortingLayerValue()
{
    const TagManager* tags = static_cast<const TagManager*>(GetManagerFromTable(TagManager::kManagerTableSlot));
    m_SortingLayerValue =
        SInt16(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(UInt32(m_SortingLayerID)) : 0);
}

void Renderer::SetSortingLayerID(SInt32 id)
{
    m_SortingLayerID = id;
    UpdateSortingLayerValue();
    m_SortingKey = ComputeSortingKey(m_SortingLayerValue, m_SortingOrder);
}

void Renderer::SetSortingOrder(SInt16 order)
{
    m_SortingOrder = order;
    // Uses the layer value cached earlier, so changing the order needs no tag manager lookup.
    m_SortingKey = ComputeSortingKey(m_SortingLayerValue, m_SortingOrder);
}
