/*
 * Keeps the tree of UI canvases and turns each canvas's renderers into an ordered instruction list
 * that a scheduled build batches. A root or sorting override is listed by the CanvasManager, any
 * other canvas in its parent's m_NestedCanvases; LeavePlace and EnterPlace move it between the
 * two. Transform and hierarchy messages find the parent again and set flags, which UpdateCanvas
 * acts on later, parent before nested: size the rect, wait for the last build, rebuild the list,
 * then batch or refresh colours. Scale, camera and render mode are read from the root.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/Geometry/AABBUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/IGameObjectServices.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Managers/TagManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasBuild.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasRendering.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_CLASS(Canvas, UI::Canvas, &UI::Canvas::InitializeClass, nullptr, &UI::Canvas::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(UI::Canvas)

namespace CanvasDetail
{
// Floor for the values that SetScaleFactor and SetReferencePixelsPerUnit accept.
// DriveRectTransform divides by the scale factor, so it must stay above zero.
constexpr float kMinimumScale = 0.0001F;
constexpr UInt32 kDefaultMaterialHideFlags = 61;
constexpr float kDefaultSortingBucket = 0.1F;

// The depth grid's cell as a fraction of the canvas: 0 (and anything that cannot be a fraction of a
// size: negative, infinite, NaN) is the default.
float EffectiveSortingBucket(float stored)
{
    return std::isfinite(stored) && stored > 0.0F ? stored : kDefaultSortingBucket;
}
// Instance ID, not a pointer, of the shared material that GetDefaultCanvasMaterial makes; 0 means
// none has been made yet.
SInt32 s_DefaultMaterial = 0;

// Null when the component has no game object, so callers have to test the result.
Transform* TransformOf(const Orvex::Component& component)
{
    Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

UI::Canvas* CanvasOn(Transform& transform)
{
    Orvex::GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<UI::Canvas*>(gameObject->QueryComponentExact(ClassID(Canvas))) : nullptr;
}

// The nearest canvas on the renderer's game object or above it.
UI::Canvas* CanvasOfRenderer(Transform& transform)
{
    for (Transform* walk = &transform; walk != nullptr; walk = walk->GetParent())
    {
        if (UI::Canvas* canvas = CanvasOn(*walk))
            return canvas;
    }
    return nullptr;
}

TagManager* FindTagManager()
{
    return static_cast<TagManager*>(GetManagerFromTable(TagManager::kManagerTableSlot));
}

// The draw order of two nested canvases of one parent.
bool NestedCanvasLess(const UI::Canvas* p, const UI::Canvas* q)
{
    // Both canvases hang under one root, so p's mode holds for q as well. Without the sorting
    // override both also resolve to the same sorting root, the layer and order tests tie, and the
    // placeholder order decides. -1 means no placeholder was placed and sorts last: 1, -1, 0
    // becomes 0, 1, -1.
    const bool overlay = p->GetRenderMode() == UI::Canvas::kScreenSpaceOverlay;
    if (!overlay &&
        p->GetSortingRootCanvas()->GetSortingLayerValue() != q->GetSortingRootCanvas()->GetSortingLayerValue())
        return p->GetSortingRootCanvas()->GetSortingLayerValue() < q->GetSortingRootCanvas()->GetSortingLayerValue();
    if (p->GetSortingOrder() != q->GetSortingOrder())
        return p->GetSortingOrder() < q->GetSortingOrder();
    const float pOrder = p->GetNestedRenderOrder();
    const float qOrder = q->GetNestedRenderOrder();
    return pOrder != -1.0F && (qOrder == -1.0F || qOrder > pOrder);
}
} // namespace CanvasDetail

namespace UI
{
// A new canvas is outside the manager, has no placeholder (-1) and starts with its bounds dirty,
// so the first GetHierarchyBounds computes them.
Canvas::Canvas(MemoryLabel label)
    : Behaviour(label), m_OverlayMatrix(Matrix4x4f::identity), m_ParentCanvas(nullptr), m_RenderOrder(-1.0F),
      m_ScaleFactor(1.0F), m_ReferencePixelsPerUnit(100.0F), m_RenderMode(kWorldSpace), m_PlaneDistance(100.0F),
      m_PixelPerfect(false), m_ReceivesEvents(true), m_OverrideSorting(false), m_OverridePixelPerfect(false),
      m_SortingBucketNormalizedSize(0.0F), m_SortingLayerID(0), m_SortingOrder(0), m_TargetDisplay(0),
      m_HierarchyBoundsDirty(1), m_RectUpdatePending(0), m_SortingLayerValue(0), m_InManager(false),
      m_NestedCanvases(kMemRenderer)
{
}

Canvas::~Canvas()
{
    // A canvas destroyed without being deactivated first must not stay listed.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveCanvas(this);
}

void Canvas::InitializeClass()
{
    CreateCanvasManager();
    InstallCanvasStages();
    RegisterMessageHandler(ClassID(Canvas), kOnTransformChanged, &Canvas::OnTransformChangedMessage,
                           kIntMessageParameter);
    RegisterMessageHandler(ClassID(Canvas), kOnCanvasHierarchyChanged, &Canvas::OnCanvasHierarchyChangedMessage,
                           kNoMessageParameter);
}

void Canvas::CleanupClass()
{
    // Undoes InitializeClass in reverse: the stages go before the manager. The material is only
    // forgotten here, not destroyed.
    RemoveCanvasStages();
    DestroyCanvasManager();
    CanvasDetail::s_DefaultMaterial = 0;
}

// --- Tree terms -------------------------------------------------------------------------------

Canvas* Canvas::GetRootCanvas()
{
    // Parent links are set only while a canvas is in the manager, so one that is outside it is its
    // own root.
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

const Canvas* Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

Canvas* Canvas::GetSortingRootCanvas()
{
    Canvas* canvas = this;
    // Stops at the first canvas that overrides sorting, which may be this one. For A > B
    // (override) > C, the answer for both B and C is B, and for A it is A.
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

const Canvas* Canvas::GetSortingRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetSortingRootCanvas();
}

// --- Properties -------------------------------------------------------------------------------

int Canvas::GetRenderMode() const
{
    const Canvas* root = GetRootCanvas();
    // Camera mode without a live camera is answered as overlay, so code that gets
    // kScreenSpaceCamera from here may use the root's camera without a null test. The stored mode
    // is left unchanged and applies again once a camera exists.
    if (root->m_RenderMode == kScreenSpaceCamera && root->m_Camera.Dereference() == nullptr)
        return kScreenSpaceOverlay;
    return root->m_RenderMode;
}

PPtr<Camera> Canvas::GetWorldCamera() const
{
    return GetRootCanvas()->m_Camera;
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* canvas = this;
    // The nearest canvas with the override supplies the value, otherwise the root; this is a
    // separate chain from the sorting override.
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

void Canvas::SetScaleFactor(float value)
{
    if (std::isnan(value))
        return;
    // The scale belongs to the whole tree, so a call on a nested canvas changes the root, and
    // GetScaleFactor reads it back from there.
    Canvas* root = GetRootCanvas();
    value = std::max(value, CanvasDetail::kMinimumScale);
    if (value == root->m_ScaleFactor)
        return;
    root->m_ScaleFactor = value;
    // The rect is resized before the message goes out, so receivers that read it see the new size.
    root->DriveRectTransform(false);
    root->SendToHierarchy(kOnRectTransformDimensionsChange);
}

float Canvas::GetScaleFactor() const
{
    return GetRootCanvas()->m_ScaleFactor;
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    if (std::isnan(value))
        return;
    Canvas* root = GetRootCanvas();
    value = std::max(value, CanvasDetail::kMinimumScale);
    if (value == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = value;
    root->SendToHierarchy(kOnRectTransformDimensionsChange);
}

float Canvas::GetReferencePixelsPerUnit() const
{
    return GetRootCanvas()->m_ReferencePixelsPerUnit;
}

void Canvas::SetOverrideSorting(bool value)
{
    // A root is listed by the manager with or without the flag, so it only stores the value, which
    // starts to matter once the canvas gets a parent. With a parent, this branch means the value
    // is unchanged and nothing is written.
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
    {
        m_OverrideSorting = m_ParentCanvas == nullptr ? value : m_OverrideSorting;
        return;
    }
    // The place follows the flag: leave with the old value, enter with the new one.
    if (m_InManager)
        LeavePlace();
    m_OverrideSorting = value;
    if (m_InManager)
        EnterPlace();
    SendToHierarchy(kOnCanvasHierarchyChanged);
    UpdateCanvasMatrix();
    MarkRebuild();
}

SInt32 Canvas::GetSortingLayerID() const
{
    return GetSortingRootCanvas()->m_SortingLayerID;
}

void Canvas::SetSortingLayerID(SInt32 id)
{
    // Ignored where the value would have no effect: overlay canvases don't sort by layer, and a
    // nested canvas without the override takes the layer of its sorting root.
    if (GetRenderMode() == kScreenSpaceOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    TagManager* tags = CanvasDetail::FindTagManager();
    // An ID that the tag manager doesn't know, or any ID while there is no tag manager, becomes
    // layer 0.
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(UInt32(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    UpdateSortingLayerValue();
}

SInt16 Canvas::GetSortingOrder() const
{
    return GetSortingRootCanvas()->m_SortingOrder;
}

void Canvas::SetSortingOrder(SInt16 value)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    m_SortingOrder = value;
    CanvasManager* manager = GetCanvasManagerPtr();
    // Overlay canvases are sorted again at once by the manager; in the other modes only the number
    // is stored here.
    if (manager != nullptr && GetRenderMode() == kScreenSpaceOverlay)
        manager->SortCanvases();
}

SInt8 Canvas::GetTargetDisplay() const
{
    return GetRootCanvas()->m_TargetDisplay;
}

int Canvas::GetRenderOrder() const
{
    CanvasManager* manager = GetCanvasManagerPtr();
    return manager != nullptr ? manager->GetRenderOrder(this) : 0;
}

void Canvas::UpdateSortingLayerValue()
{
    // Caches the layer's sort value as the tag manager gives it now, so it has to be refreshed
    // whenever the ID changes or is loaded.
    TagManager* tags = CanvasDetail::FindTagManager();
    m_SortingLayerValue =
        tags != nullptr ? SInt16(tags->GetSortingLayerValueFromUniqueID(UInt32(m_SortingLayerID))) : 0;
}

Orvex::Material* Canvas::GetDefaultCanvasMaterial()
{
    // Looking the ID up on each call means a material destroyed in the meantime is made again
    // instead of being used through a stale pointer.
    if (Object* cached = Object::IDToPointer(CanvasDetail::s_DefaultMaterial))
        return static_cast<Orvex::Material*>(cached);
    ScriptMapper* mapper = GetScriptMapperPointer();
    Shader* shader = mapper != nullptr ? mapper->LookupShaderByName("UI/Default") : nullptr;
    // The fallback is cached like the regular material, so later calls return it for as long as it
    // lives, even if UI/Default can be found by then.
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Orvex::Material* material = Orvex::Material::NewForShader(shader, CanvasDetail::kDefaultMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName("Default UI Material");
    CanvasDetail::s_DefaultMaterial = material->GetInstanceID();
    return material;
}

// --- Nesting ----------------------------------------------------------------------------------

void Canvas::SendToHierarchy(const MessageDescriptor& message)
{
    if (Transform* transform = CanvasDetail::TransformOf(*this))
    {
        MessageData data;
        transform->SendMessageToHierarchy(message, data);
    }
}

void Canvas::UpdateCanvasMatrix()
{
    // Each canvas stores its root's world-to-local matrix, not its own. Instructions of all
    // canvases in a tree are thereby placed in one space, the root's.
    Canvas* root = GetRootCanvas();
    if (Transform* transform = CanvasDetail::TransformOf(*root))
        transform->GetWorldToLocalMatrix(m_Data.canvasMatrix);
    else
        m_Data.canvasMatrix = Matrix4x4f::identity;
}

void Canvas::MarkHierarchyBoundsDirty()
{
    // Goes up because an ancestor's cached bounds include this canvas; stopping early would leave
    // an outer box stale.
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_HierarchyBoundsDirty = 1;
}

void Canvas::MarkHierarchyDirtyRecursive()
{
    // Reaches the canvases drawn as part of this one. Those that override sorting are not in the
    // list and keep their flags.
    m_Data.MarkFlags(CanvasData::kHierarchyChanged);
    for (Canvas* nested : m_NestedCanvases)
        nested->MarkHierarchyDirtyRecursive();
}

const MinMaxAABB& Canvas::GetHierarchyBounds()
{
    if (m_HierarchyBoundsDirty)
    {
        // Starts from the box of this canvas's own batches and grows it by each nested canvas,
        // whose cached box is reused unless it is dirty too.
        MinMaxAABB bounds = m_BatchState.bounds;
        for (Canvas* nested : m_NestedCanvases)
            bounds.Encapsulate(nested->GetHierarchyBounds());
        m_HierarchyBounds = bounds;
        m_HierarchyBoundsDirty = 0;
    }
    return m_HierarchyBounds;
}

void Canvas::LeavePlace()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    // The parent link and the override flag decide which list is searched, so call this before
    // either of them changes; afterwards the entry would be looked for in the wrong place and stay
    // behind.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveCanvas(this);
        return;
    }
    dynamic_array<Canvas*>& list = m_ParentCanvas->m_NestedCanvases;
    auto found = std::find(list.begin(), list.end(), this);
    if (found != list.end())
        list.erase(found, found + 1);
    // The parent's instruction list may still hold a placeholder for this canvas, so it has to be
    // rebuilt.
    m_ParentCanvas->m_Data.MarkFlags(CanvasData::kHierarchyChanged);
    if (manager != nullptr)
        manager->ForgetCanvas(this);
}

void Canvas::EnterPlace()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->AddCanvas(this);
        return;
    }
    dynamic_array<Canvas*>& list = m_ParentCanvas->m_NestedCanvases;
    // Entering twice must not add a second entry, or UpdateCanvas would update this canvas twice
    // and depths would be handed out twice.
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
    m_ParentCanvas->m_Data.MarkFlags(CanvasData::kHierarchyChanged);
}

void Canvas::UpdateParentCanvas()
{
    Canvas* parent = nullptr;
    Transform* transform = CanvasDetail::TransformOf(*this);
    for (Transform* walk = transform != nullptr ? transform->GetParent() : nullptr; walk != nullptr;
         walk = walk->GetParent())
    {
        Canvas* candidate = CanvasDetail::CanvasOn(*walk);
        // Canvases outside the manager are passed over, so the search goes on to the next active
        // one above. With A > B > C and B removed, C becomes nested in A.
        if (candidate != nullptr && candidate->m_InManager)
        {
            parent = candidate;
            break;
        }
    }
    if (parent == m_ParentCanvas)
        return;
    // Both chains have to be marked: the old one while the link still exists, since it loses this
    // canvas's box, and the new one because it gains it.
    if (m_ParentCanvas != nullptr)
        MarkHierarchyBoundsDirty();
    if (parent != nullptr)
        parent->MarkHierarchyBoundsDirty();
    // The order is fixed: leave with the old parent, change the link, enter with the new one.
    // UpdateCanvasMatrix follows because the root may have changed with it.
    LeavePlace();
    m_ParentCanvas = parent;
    EnterPlace();
    UpdateCanvasMatrix();
    MarkRebuild();
}

Canvas* Canvas::NestedCanvasContaining(Canvas* canvas)
{
    // Climbs from the given canvas to the one directly below this canvas. In A > B > C, asking A
    // about C gives B. Null, this canvas itself or a canvas of another tree gives null.
    for (Canvas* walk = canvas; walk != nullptr; walk = walk->m_ParentCanvas)
    {
        if (walk->m_ParentCanvas == this)
            return walk;
    }
    return nullptr;
}

void Canvas::SortNestedCanvases()
{
    std::sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &CanvasDetail::NestedCanvasLess);
}

// --- Messages ---------------------------------------------------------------------------------

void Canvas::OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(data.GetInt());
}

void Canvas::OnTransformChanged(int mask)
{
    // Outside the manager there is no parent or list to maintain; AddToManager sets everything up
    // again.
    if (!m_InManager)
        return;
    if (mask & kTransformParentChanged)
        UpdateParentCanvas();
    // Placeholders stand in sibling order, so moving among siblings changes where the parent draws
    // this canvas.
    if ((mask & kTransformSiblingOrderChanged) && m_ParentCanvas != nullptr)
        m_ParentCanvas->m_Data.MarkFlags(CanvasData::kHierarchyChanged);
    // Renderers of this canvas's own subtree moved with it, not relative to it.
    if (Transform* transform = CanvasDetail::TransformOf(*this))
    {
        // An explicit stack replaces recursion, so a deep hierarchy can't exhaust the call stack.
        // The visiting order is irrelevant because each renderer only gets marked.
        dynamic_array<Transform*> pending(kMemTempAlloc);
        pending.push_back(transform);
        while (!pending.empty())
        {
            Transform* walk = pending.back();
            pending.pop_back();
            Orvex::GameObject* gameObject = walk->GetGameObjectPtr();
            // A subtree with a canvas of its own is left out, since its renderers belong to that
            // canvas. The test for the start is needed because this canvas's own object has a
            // Canvas as well.
            if (walk != transform && gameObject != nullptr &&
                gameObject->QueryComponentExact(ClassID(Canvas)) != nullptr)
                continue;
            if (gameObject != nullptr)
            {
                if (Orvex::Component* renderer = gameObject->QueryComponentExact(ClassID(CanvasRenderer)))
                    static_cast<CanvasRenderer*>(renderer)->SetCanvasMoved();
            }
            for (int i = 0; i < walk->GetChildCount(); ++i)
                pending.push_back(&walk->GetChild(i));
        }
    }
    UpdateCanvasMatrix();
    MarkRebuild();
}

void Canvas::OnCanvasHierarchyChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}

void Canvas::OnCanvasHierarchyChanged()
{
    // Any change may move renderers from one canvas to another, so all lists are marked, even when
    // this canvas itself is outside the manager.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkAllHierarchyDirty();
    if (m_InManager)
        UpdateParentCanvas();
}

// --- Lifecycle --------------------------------------------------------------------------------

void Canvas::AddToManager()
{
    // The flag is set before the message because OnCanvasHierarchyChanged looks for a parent only
    // in the manager, and canvases below accept this one as parent only then. The canvas first
    // enters as a root.
    m_InManager = true;
    m_ParentCanvas = nullptr;
    EnterPlace();
    SendToHierarchy(kOnCanvasHierarchyChanged);
    UpdateCanvasMatrix();
    MarkRebuild();
    // The link was null before the message, so a parent here was found by its handler. That parent
    // now has one more canvas to draw.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkRebuild();
}

void Canvas::RemoveFromManager()
{
    // LeavePlace needs the old parent link. The flag is then cleared before the message, so
    // canvases below skip this one when they look for a parent, and its own handler doesn't attach
    // it again.
    LeavePlace();
    m_InManager = false;
    SendToHierarchy(kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    m_RenderOrder = -1.0F;
    // The scheduled build was given pointers into m_Data's instructions, so it has to finish
    // before they are released.
    SyncFence(m_BatchState.batchFence);
    m_Data.Release();
}

void Canvas::PostLoad(int mode)
{
    Super::PostLoad(mode);
    MarkRebuild();
    if ((mode & 5) != 0 && m_InManager)
    {
        // The resize itself waits for the next UpdateCanvas, which sees the pending mark.
        m_RectUpdatePending = 1;
        SendToHierarchy(kOnRectTransformDimensionsChange);
    }
    if ((mode & 13) != 0)
        UpdateSortingLayerValue();
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded values don't go through SetScaleFactor, so they get their own floor here before
    // DriveRectTransform divides by them.
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001F);
    // Exactly 0 means the default and passes silently. Other values that EffectiveSortingBucket
    // would replace are reported and stored as 0, so the warning isn't repeated on the next check.
    if (m_SortingBucketNormalizedSize != 0.0F &&
        !(std::isfinite(m_SortingBucketNormalizedSize) && m_SortingBucketNormalizedSize > 0.0F))
    {
        WarningStringObject(FormatString("Canvas sorting bucket size %g is not a positive fraction of the canvas; "
                                         "the default 0.1 is used.",
                                         double(m_SortingBucketNormalizedSize)),
                            this);
        m_SortingBucketNormalizedSize = 0.0F;
    }
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr && manager != nullptr)
    {
        // The override flag can have been written directly, without SetOverrideSorting. Whether
        // the canvas is still in the parent's list shows which place it holds, and it is moved
        // when the flag says otherwise.
        dynamic_array<Canvas*>& list = m_ParentCanvas->m_NestedCanvases;
        auto found = std::find(list.begin(), list.end(), this);
        if (m_OverrideSorting && found != list.end())
        {
            list.erase(found, found + 1);
            manager->AddCanvas(this);
        }
        else if (!m_OverrideSorting && found == list.end())
        {
            list.push_back(this);
            manager->RemoveCanvas(this);
        }
    }
    if (manager != nullptr && GetRenderMode() == kScreenSpaceOverlay)
        manager->SortCanvases();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && ToRectTransform(gameObject->QueryTransform()) == nullptr)
    {
        if (IGameObjectServices* services = GetIGameObjectServices())
            services->AddComponentWithScriptClass(*gameObject, ClassID(RectTransform), nullptr, nullptr);
    }
    SendToHierarchy(kOnCanvasHierarchyChanged);
    MarkRebuild();
}

void Canvas::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    // Destroyed without being deactivated first: leave as a deactivation would (the renderers
    // below forget this canvas).
    if (m_InManager)
        RemoveFromManager();
    // Needed even after RemoveFromManager, which is skipped when the canvas was already out. The
    // build must be finished before its input and its batch state go.
    SyncFence(m_BatchState.batchFence);
    m_Data.Clear();
    ReleaseCanvasBatchState(m_BatchState);
    DetachRenderNodes();
}

void Canvas::ReleaseRenderData()
{
    DetachRenderNodes();
    ReleaseCanvasBatchState(m_BatchState);
    MarkRebuild();
}

void Canvas::DriveRectTransform(bool includeCameraPlacement)
{
    Transform* transform = CanvasDetail::TransformOf(*this);
    UI::RectTransform* rect = transform != nullptr ? ToRectTransform(transform) : nullptr;
    // Only a root in a screen space mode is driven. A nested or world space canvas keeps its own
    // rect and merely clears the pending mark below.
    if (m_RenderMode != kWorldSpace && m_ParentCanvas == nullptr && rect != nullptr)
    {
        // With both anchors in one corner the size delta is the size itself, and the centred pivot
        // lets the position be given as the middle of the screen.
        rect->SetAnchorMin(Vector2f(0.0F, 0.0F));
        rect->SetAnchorMax(Vector2f(0.0F, 0.0F));
        rect->SetPivot(Vector2f(0.5F, 0.5F));

        const int mode = GetRenderMode();
        const float scaleFactor = GetScaleFactor();
        float width = 0.0F;
        float height = 0.0F;
        float scale = scaleFactor;
        if (mode == kScreenSpaceCamera)
        {
            // The camera can't be null here: this canvas is the root, and GetRenderMode reports
            // camera mode only while the root's camera exists.
            const Camera* camera = m_Camera.Dereference();
            const Rectf pixels = camera->GetScreenViewportRect();
            width = pixels.width;
            height = pixels.height;
            scale = 1.0F;
            if (height != 0.0F && !std::isnan(height))
            {
                float visible = 0.0F;
                // Finds the world height the camera sees at the plane distance; fov * pi / 360 is
                // half the angle in radians. With 60 degrees and distance 100 that is 200 *
                // tan(30), about 115.5 units; over 1080 pixels the scale is about 0.107. A zero or
                // NaN pixel height leaves the base scale at 1.
                if (camera->GetOrthographic())
                    visible = 2.0F * camera->GetOrthographicSize();
                else
                    visible = float(double(m_PlaneDistance) * 2.0 *
                                    std::tan(double(camera->GetFov() * float(M_PI) / 360.0F)));
                scale = visible / height;
            }
            scale *= scaleFactor;
        }
        else if (ScreenManager* screen = GetScreenManagerPtr())
        {
            width = float(screen->GetWidth());
            height = float(screen->GetHeight());
        }
        // Size and scale cancel out: at 1920 x 1080 and scale factor 2 the overlay rect is 960 x
        // 540 with scale 2, so it still covers the whole screen while its content appears twice as
        // large.
        rect->SetSizeDelta(Vector2f(width / scaleFactor, height / scaleFactor));

        UInt32 changed = 0;
        const Vector3f localScale(scale, scale, mode == kScreenSpaceCamera ? scale : 1.0F);
        if (transform->GetLocalScale() != localScale)
        {
            // Stores, marks the scale changed and reclassifies it; announced below.
            transform->SetLocalValues(transform->GetLocalRotation(), transform->GetLocalPosition(), localScale);
            changed |= 0x08;
        }
        if (mode == kScreenSpaceOverlay)
        {
            rect->SetAnchoredPosition(Vector2f(width * 0.5F, height * 0.5F));
            if (transform->GetRotation() != Quaternionf::identity)
            {
                transform->SetRotationSilently(Quaternionf::identity);
                changed |= 0x02;
            }
        }
        else if (includeCameraPlacement)
        {
            PlaceInFrontOfCamera(changed);
        }
        // The changes above were stored silently and collected as bits, so one notice covers them
        // all, and none is sent when nothing moved.
        if (changed != 0)
            transform->NotifyTransformChanged(changed);
    }
    m_RectUpdatePending = 0;
    for (Canvas* nested : m_NestedCanvases)
        nested->DriveRectTransform(true);
}

void Canvas::PlaceInFrontOfCamera(UInt32& changed)
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != kScreenSpaceCamera)
        return;
    Transform* transform = CanvasDetail::TransformOf(*this);
    Camera* camera = m_Camera.Dereference();
    Transform* cameraTransform = camera != nullptr ? CanvasDetail::TransformOf(*camera) : nullptr;
    // A canvas that is an ancestor of its camera, or shares its transform, is not placed: moving
    // it would move the camera too, and each update would push both further.
    if (transform == nullptr || cameraTransform == nullptr || transform->IsSelfOrAncestorOf(*cameraTransform))
        return;
    Vector3f cameraPosition;
    Quaternionf cameraRotation;
    cameraTransform->GetPositionAndRotation(cameraPosition, cameraRotation);
    const Vector3f position =
        cameraPosition + RotateVectorByQuat(cameraRotation, Vector3f(0.0F, 0.0F, m_PlaneDistance));
    // Values are compared first so that an unmoved canvas adds no bit. The silent setters leave
    // the notice to the caller, which has to send it when changed is not zero.
    if (transform->GetPosition() != position)
    {
        transform->SetPositionSilently(position);
        changed |= 0x01;
    }
    if (transform->GetRotation() != cameraRotation)
    {
        transform->SetRotationSilently(cameraRotation);
        changed |= 0x02;
    }
}

void Canvas::UpdateCameraPlacement()
{
    UInt32 changed = 0;
    PlaceInFrontOfCamera(changed);
    Transform* transform = CanvasDetail::TransformOf(*this);
    if (changed != 0 && transform != nullptr)
        transform->NotifyTransformChanged(changed);
}

Matrix4x4f Canvas::GetOverlayMatrix()
{
    float width = 0.0F;
    float height = 0.0F;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = float(screen->GetWidth());
        height = float(screen->GetHeight());
    }
    Matrix4x4f projection;
    // One unit is one pixel, with the origin in the bottom left corner. The root's local-to-world
    // matrix is multiplied in because canvas geometry lies in the root's local space.
    projection.SetOrtho(0.0F, width, 0.0F, height, -1000.0F, 1000.0F);
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    if (Transform* transform = CanvasDetail::TransformOf(*GetRootCanvas()))
        transform->GetLocalToWorldMatrix(localToWorld);
    Matrix4x4f result;
    MultiplyMatrices4x4(projection, localToWorld, result);
    m_OverlayMatrix = result;
    return result;
}

void Canvas::SetupOverlayMatrices()
{
    const Matrix4x4f projection = GetOverlayMatrix();
    GfxDevice& device = *GetGfxDevice();
    device.SetProjectionMatrix(projection.GetPtr());
    // The projection already contains the root's transform, so view and world stay identity;
    // setting them to anything else would apply a placement twice.
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
}

// --- Instruction list -------------------------------------------------------------------------

void Canvas::AppendNestedPlaceholder(Canvas& nested)
{
    // The entry is added before the transform test, so the nested canvas holds its slot even when
    // it has no transform to measure.
    CanvasInstruction& placeholder = m_Data.AppendInstruction();
    placeholder.nestedCanvas = 1;
    Transform* transform = CanvasDetail::TransformOf(nested);
    if (transform == nullptr)
        return;
    Matrix4x4f localToWorld;
    transform->GetLocalToWorldMatrix(localToWorld);
    // Nested local to world, then world to the root's space: the placeholder can be compared with
    // the other instructions of this list.
    MultiplyMatrices3x4(m_Data.canvasMatrix, localToWorld, placeholder.matrix);
    if (UI::RectTransform* rect = ToRectTransform(transform))
    {
        const Rectf& r = rect->GetRect();
        // A rect may have a negative width or height; taking min and max per axis keeps the box
        // the right way round.
        placeholder.localBounds =
            MinMaxAABB(Vector3f(std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), 0.0F),
                       Vector3f(std::max(r.x, r.x + r.width), std::max(r.y, r.y + r.height), 0.0F));
    }
    if (placeholder.localBounds.IsValid())
    {
        MinMaxAABB carried;
        TransformMinMaxAABB(placeholder.localBounds, placeholder.matrix, carried);
        // Storing the far edges negated turns an overlap test into four less-than comparisons of
        // one entry's rectA with another's rectB. For 0..10 against 5..15 on both axes, (0, 0,
        // -10, -10) is below (15, 15, -5, -5) in every place, so they overlap.
        const float rectA[4] = {carried.m_Min.x, carried.m_Min.y, -carried.m_Max.x, -carried.m_Max.y};
        const float rectB[4] = {carried.m_Max.x, carried.m_Max.y, -carried.m_Min.x, -carried.m_Min.y};
        std::copy(rectA, rectA + 4, placeholder.rectA);
        std::copy(rectB, rectB + 4, placeholder.rectB);
    }
}

void Canvas::RebuildInstructions()
{
    if (!m_Data.HasFlags(CanvasData::kHierarchyChanged))
        return;
    m_Data.Clear();
    // -1 marks a nested canvas as not placed yet; the walk below relies on it to add just one
    // placeholder for each.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_RenderOrder = -1.0F;

    Transform* root = CanvasDetail::TransformOf(*this);
    if (root != nullptr)
    {
        // Depth first in sibling order without recursion; a pop instruction follows the children.
        struct Step
        {
            Transform* transform;
            CanvasRenderer* popAfter;
        };
        dynamic_array<Step> pending(kMemTempAlloc);
        pending.push_back(Step{root, nullptr});
        int placedNested = 0;
        while (!pending.empty())
        {
            const Step step = pending.back();
            pending.pop_back();
            if (step.popAfter != nullptr)
            {
                step.popAfter->AttachToCanvas(this, true);
                continue;
            }
            Transform& transform = *step.transform;
            Orvex::GameObject* gameObject = transform.GetGameObjectPtr();
            CanvasRenderer* renderer =
                gameObject != nullptr
                    ? static_cast<CanvasRenderer*>(gameObject->QueryComponentExact(ClassID(CanvasRenderer)))
                    : nullptr;
            if (renderer != nullptr)
            {
                Canvas* owner = CanvasDetail::CanvasOfRenderer(transform);
                if (owner == this)
                {
                    renderer->AttachToCanvas(this, false);
                    // The pop step goes on the stack before the children, so it comes off after
                    // the whole subtree. For a renderer with children b and c the stack holds pop,
                    // c, b and the list reads renderer, b, c, pop.
                    if (renderer->GetHasPopInstruction())
                        pending.push_back(Step{nullptr, renderer});
                }
                else
                {
                    // Drawn by a nested canvas: its placeholder stands here once.
                    Canvas* nested = NestedCanvasContaining(owner);
                    // Further renderers of the same nested canvas find its order already set and
                    // add nothing. A canvas that overrides sorting is drawn from the manager's
                    // list and gets no placeholder.
                    if (nested != nullptr && !nested->m_OverrideSorting && nested->m_RenderOrder == -1.0F)
                    {
                        AppendNestedPlaceholder(*nested);
                        nested->m_RenderOrder = float(placedNested++);
                    }
                    // The subtree is skipped as a whole, since what lies below is the nested
                    // canvas's to list.
                    continue;
                }
            }
            // Pushed last to first, so the first child is taken off the stack first.
            for (int i = transform.GetChildCount(); i-- > 0;)
                pending.push_back(Step{&transform.GetChild(i), nullptr});
        }
    }
    // Sorting brings the nested list into placeholder order, which AssignAbsoluteDepths needs.
    // Numbering then starts from the sorting root, because depths run through all canvases it
    // draws and a longer list here shifts those that follow.
    SortNestedCanvases();
    SInt32 counter = 0;
    GetSortingRootCanvas()->AssignAbsoluteDepths(counter);
    m_Data.ClearFlags(CanvasData::kHierarchyChanged);
    m_Data.MarkFlags(CanvasData::kRebatchNeeded);
}

void Canvas::AssignAbsoluteDepths(SInt32& counter)
{
    const dynamic_array<CanvasInstructionHandle*>& handles = m_Data.GetHandles();
    size_t nextNested = 0;
    SInt32 position = 0;
    for (CanvasInstructionHandle* handle : handles)
    {
        if (handle != nullptr)
        {
            // A handle whose index is ahead of the position has placeholders before it, and the
            // next nested canvases fill those slots. With handles at 0 and 2 and a nested canvas
            // of three elements between, the first gets depth 0, the nested ones 1 to 3 and the
            // last 4.
            while (handle->instructionIndex > position && nextNested < m_NestedCanvases.size())
            {
                m_NestedCanvases[nextNested++]->AssignAbsoluteDepths(counter);
                ++position;
            }
            handle->absoluteDepth = counter++;
        }
        ++position;
    }
    // Nested canvases behind the last handle, or without a placeholder, are numbered at the end.
    while (nextNested < m_NestedCanvases.size())
        m_NestedCanvases[nextNested++]->AssignAbsoluteDepths(counter);
}

float Canvas::GetCanvasAlpha() const
{
    Transform* transform = CanvasDetail::TransformOf(*this);
    if (m_ParentCanvas == nullptr)
        return ComputeCanvasGroupAlpha(transform, nullptr, 1.0F);
    // Builds on the parent's alpha and passes the parent's transform as the limit, so groups above
    // the parent enter through its value and not a second time.
    return ComputeCanvasGroupAlpha(transform, CanvasDetail::TransformOf(*m_ParentCanvas),
                                   m_ParentCanvas->GetCanvasAlpha());
}

SInt32 Canvas::GetMinimumSortCellSize() const
{
    Transform* transform = CanvasDetail::TransformOf(*this);
    UI::RectTransform* rect = ToRectTransform(transform);
    if (rect == nullptr)
        return 120;
    const float bucket = CanvasDetail::EffectiveSortingBucket(GetRootCanvas()->m_SortingBucketNormalizedSize);
    const Vector2f& size = rect->GetSizeDelta();
    const float scaled = std::max(size.x, size.y) * bucket;
    // A 1920 x 1080 canvas with the default bucket gives 192. The clamp to 2^30 either way keeps
    // the float within SInt32, where the cast is defined; infinite or NaN sizes give 0.
    return std::isfinite(scaled) ? SInt32(std::clamp(scaled, -1073741824.0F, 1073741824.0F)) : 0;
}

CanvasSortSettings Canvas::GetSortSettings() const
{
    CanvasSortSettings settings;
    settings.cullEmptyRects = GetRenderMode() != kWorldSpace;
    settings.bucketSize = CanvasDetail::EffectiveSortingBucket(GetRootCanvas()->m_SortingBucketNormalizedSize);
    settings.minCellSize = GetMinimumSortCellSize();
    return settings;
}

void Canvas::UpdateCanvas(bool forceRectUpdate)
{
    bool forceNested = false;
    if (forceRectUpdate || m_RectUpdatePending)
    {
        DriveRectTransform(true);
        m_RectUpdatePending = 0;
        forceNested = true;
    }
    const float alpha = GetCanvasAlpha();
    // The previous build may still be reading the instruction array that the next steps change, so
    // it has to end first.
    WaitForBatches();
    RebuildInstructions();
    // Comes after the rebuild, so renderers are synced into the list that will be batched, and
    // before the flag test, so changes they bring can still be seen by it.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SyncDirtyRenderers(this);
    if (m_Data.HasFlags(CanvasData::kRebatchNeeded))
    {
        dynamic_array<CanvasInstruction>& instructions = m_Data.GetInstructions();
        // A fully transparent canvas is built with no instructions, which empties its batches
        // instead of drawing invisible ones.
        const UInt32 count = alpha > 0.0F ? UInt32(instructions.size()) : 0;
        // Colours alone changed: the last build's order and draw calls stand, only those
        // elements' colours are written again.
        const dynamic_array<SInt32>& changed = m_Data.GetColorChanges();
        const bool refreshed = count != 0 && m_Data.IsColorRefreshOnly() &&
                               RefreshCanvasColors(m_BatchState, instructions.data(), count, alpha, m_Data.vertexTotal,
                                                   m_Data.indexTotal, changed.data(), changed.size());
        if (!refreshed)
        {
            ScheduleCanvasBuild(m_BatchState, count, instructions.data(), alpha, m_Data.vertexTotal, m_Data.indexTotal,
                                GetSortSettings());
            // Only a new build can move geometry; a colour refresh leaves the bounds as they were.
            MarkHierarchyBoundsDirty();
        }
        // Cleared after either path: a full build has written the new colours too, and old entries
        // must not be replayed on a later list.
        m_Data.ForgetColorChanges();
        m_Data.ClearFlags(CanvasData::kRebatchNeeded);
    }
    // Nested canvases come last because this canvas's rebuild sets their order. A resize here is
    // passed on, so they drive their rects in the same update.
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateCanvas(forceNested);
}
} // namespace UI
