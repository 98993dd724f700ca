#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatedRendererServices.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Kinovar/HumanNameLists.h"
#include "Runtime/Kinovar/MuscleChannels.h"
#include "Runtime/Kinovar/Skeleton.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <cstring>
#include <vector>

namespace AnimatorDetail
{
void OnDidAddComponent(Object* receiver, int, MessageData& data)
{
    Orvex::Component* added = data.GetPointer<Orvex::Component>();
    if (added != nullptr && IsDerivedFromClassID(added->GetClassID(), ClassID(Renderer)))
        static_cast<Animator*>(receiver)->RecomputeVisibility();
}

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}

// A controller, clip or avatar the animator uses changed: the next update rebuilds.
void OnUsedAssetChanged(Object* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->ClearInternalState();
}

void WriteWorldTransform(Transform& transform, int mask, kinovar::xform& avatarX)
{
    if (mask & (kTransformPositionChanged | kTransformRotationChanged))
    {
        const Vector3f position = transform.GetPosition();
        const Quaternionf rotation = transform.GetRotation();
        avatarX.t = kinovar::math::F4(position.x, position.y, position.z, 0.0F);
        avatarX.q = kinovar::math::F4(rotation.x, rotation.y, rotation.z, rotation.w);
    }
    if (mask & kTransformScaleChanged)
    {
        const Vector3f scale = transform.GetLossyScale();
        avatarX.s = kinovar::math::F4(scale.x, scale.y, scale.z, 1.0F);
    }
}
} // namespace AnimatorDetail

ORVEX_IMPLEMENT_CLASS(Animator, Animator, &Animator::InitializeClass, nullptr, &Animator::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(Animator)

Animator::Animator(MemoryLabel label)
    : DirectorPlayer(label), m_CullingMode(kCullAlwaysAnimate), m_UpdateMode(kUpdateNormal), m_ApplyRootMotion(false),
      m_LinearVelocityBlending(false), m_HasTransformHierarchy(true), m_AllowConstantClipSamplingOptimization(true),
      m_Visible(false), m_Speed(1.0F), m_FireEvents(true)
{
}

Animator::~Animator()
{
    StopWatchingRenderers();
    DestroyAvatarSet();
}

void Animator::InitializeClass()
{
    RegisterMessageHandler(ClassID(Animator), kOnDidAddComponent, &AnimatorDetail::OnDidAddComponent,
                           ClassID(Component));
    RegisterMessageHandler(ClassID(Animator), kOnTransformChanged, &AnimatorDetail::OnTransformChangedMessage,
                           kIntMessageParameter);
    for (const MessageDescriptor* message :
         {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidModifyAvatar})
        RegisterMessageHandler(ClassID(Animator), *message, &AnimatorDetail::OnUsedAssetChanged, kNoMessageParameter);
    kinovar::BuildMuscleChannelTable();
    kinovar::BuildHumanNameLists();
}

void Animator::CleanupClass()
{
    kinovar::ReleaseHumanNameLists();
}

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_ApplyRootMotion = false;
    m_UpdateMode = kUpdateNormal;
    m_HasTransformHierarchy = true;
}

void Animator::PostLoad(int mode)
{
    Super::PostLoad(mode);
    SetControllerPlayable(nullptr);
    Initialize();
    RecomputeVisibility();
}

void Animator::Deactivate(int operation)
{
    Super::Deactivate(operation);
    ClearInternalState();
    StopWatchingRenderers();
}

void Animator::PrepareForDestroy()
{
    StopWatchingRenderers();
    ClearInternalState();
    Super::PrepareForDestroy();
}

// --- Avatar ---------------------------------------------------------------------------------------

void Animator::Initialize()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ClearInternalState();
    // No avatar asset resolves in this system: the built-in empty avatar stands in.
    BindAvatar(nullptr);
}

bool Animator::EnsureInitialized()
{
    if (!m_AvatarInitialized || !HasControllerBinding())
        Initialize();
    return m_AvatarInitialized && HasControllerBinding();
}

void Animator::BindAvatar(const kinovar::AvatarConstant* constant)
{
    DestroyAvatarSet();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (root == nullptr)
        return;
    if (constant == nullptr)
    {
        m_AvatarConstant = kinovar::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1,
                                                         kinovar::IdentityXform(), m_AvatarAllocator);
        m_OwnsAvatarConstant = true;
    }
    else
    {
        m_AvatarConstant = const_cast<kinovar::AvatarConstant*>(constant);
        m_OwnsAvatarConstant = false;
    }
    if (m_AvatarConstant == nullptr)
        return;
    m_AvatarMemory = kinovar::CreateAvatarMemory(*m_AvatarConstant, m_AvatarAllocator);
    m_AvatarInput = kinovar::CreateAvatarInput(*m_AvatarConstant, m_AvatarAllocator);
    m_AvatarWorkspace = kinovar::CreateAvatarWorkspace(*m_AvatarConstant, m_AvatarAllocator);
    m_AvatarOutput =
        kinovar::CreateAvatarOutput(*m_AvatarConstant, m_HasTransformHierarchy, m_ApplyRootMotion, m_AvatarAllocator);
    // Without transform hierarchy only the exposed transforms below the root are bound.
    m_AvatarBinding = m_HasTransformHierarchy
                          ? CreateAvatarBindingConstant(*root, m_AvatarConstant, m_AvatarAllocator)
                          : CreateOptimizedAvatarBindingConstant(*root, m_AvatarConstant, m_AvatarAllocator);
    if (m_AvatarMemory == nullptr || m_AvatarInput == nullptr || m_AvatarWorkspace == nullptr ||
        m_AvatarOutput == nullptr)
    {
        DestroyAvatarSet();
        return;
    }
    AnimatorDetail::WriteWorldTransform(*root, kTransformPositionChanged | kTransformScaleChanged,
                                        m_AvatarMemory->m_AvatarX);
    m_AvatarInitialized = true;
}

void Animator::DestroyAvatarSet()
{
    if (m_OwnsAvatarConstant)
        kinovar::DestroyAvatarConstant(m_AvatarConstant, m_AvatarAllocator);
    kinovar::DestroyAvatarInput(m_AvatarInput, m_AvatarAllocator);
    kinovar::DestroyAvatarOutput(m_AvatarOutput, m_AvatarAllocator);
    kinovar::DestroyAvatarMemory(m_AvatarMemory, m_AvatarAllocator);
    kinovar::DestroyAvatarWorkspace(m_AvatarWorkspace, m_AvatarAllocator);
    DestroyAvatarBindingConstant(m_AvatarBinding, m_AvatarAllocator);
    m_AvatarConstant = nullptr;
    m_OwnsAvatarConstant = false;
    m_AvatarInput = nullptr;
    m_AvatarOutput = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarWorkspace = nullptr;
    m_AvatarBinding = nullptr;
    m_AvatarInitialized = false;
}

void Animator::ClearInternalState()
{
    InvokeAnimatorEvents(kAnimatorEventGoingAway);
    if (!m_JobFence.IsEmpty())
        SyncFence(m_JobFence);
    DestroyAvatarSet();
    m_Senders.clear();
}

void Animator::OnTransformChanged(int mask)
{
    if (!m_AvatarInitialized)
        return;
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
    {
        if (Transform* transform = gameObject->QueryTransform())
            AnimatorDetail::WriteWorldTransform(*transform, mask, m_AvatarMemory->m_AvatarX);
    }
}

const kinovar::SkeletonMatrixPose* Animator::GetSkeletonPoseForSkinning(kinovar::memory::Allocator& allocator,
                                                                        kinovar::SkeletonMatrixPose*& temporary) const
{
    using namespace kinovar;
    temporary = nullptr;
    if (m_AvatarOutput == nullptr || m_AvatarOutput->m_MatrixPose == nullptr || m_AvatarMemory == nullptr)
        return nullptr;
    if (m_AvatarMemory->m_SkeletonPoseOutputReady)
        return m_AvatarOutput->m_MatrixPose;
    const Skeleton* skeleton = m_AvatarConstant->m_AvatarSkeleton.Get();
    const SkeletonPose* rest = m_AvatarConstant->m_AvatarSkeletonPose.Get();
    if (skeleton == nullptr || skeleton->m_NodeCount == 0)
        return nullptr;
    SkeletonMatrixPose* local = CreateSkeletonMatrixPose(*skeleton, allocator);
    SkeletonMatrixPose* global = CreateSkeletonMatrixPose(*skeleton, allocator);
    if (local == nullptr || global == nullptr)
    {
        DestroySkeletonMatrixPose(local, allocator);
        DestroySkeletonMatrixPose(global, allocator);
        return nullptr;
    }
    for (UInt32 i = 0; i < local->m_MatrixCount; ++i)
    {
        local->m_MatrixArray[i] =
            rest != nullptr && i < rest->m_XformCount ? XformToMatrix(rest->m_XformArray[i]) : IdentityMatrix();
    }
    local->m_MatrixArray[0] = XformToMatrix(m_AvatarMemory->m_AvatarX);
    SkeletonMatrixPoseComputeGlobal(*skeleton, *local, *global);
    DestroySkeletonMatrixPose(local, allocator);
    temporary = global;
    return global;
}

void Animator::RegisterAnimatorEvent(AnimatorEventCallback* callback, void* userData)
{
    for (const AnimatorEventEntry& entry : m_AnimatorEvents)
    {
        if (entry.callback == callback && entry.userData == userData)
            return;
    }
    m_AnimatorEvents.push_back(AnimatorEventEntry{callback, userData});
}

void Animator::UnregisterAnimatorEvent(AnimatorEventCallback* callback, void* userData)
{
    for (size_t i = 0; i < m_AnimatorEvents.size(); ++i)
    {
        if (m_AnimatorEvents[i].callback == callback && m_AnimatorEvents[i].userData == userData)
        {
            m_AnimatorEvents.erase(m_AnimatorEvents.begin() + i);
            return;
        }
    }
}

void Animator::InvokeAnimatorEvents(int kind)
{
    // A callback may unregister itself (or others): walk a copy.
    const dynamic_array<AnimatorEventEntry> entries(m_AnimatorEvents);
    for (const AnimatorEventEntry& entry : entries)
        entry.callback(entry.userData, kind);
}

int Animator::GetTimeMode() const
{
    return m_UpdateMode == kUpdateUnscaledTime ? kDirectorTimeUnscaled : kDirectorTimeGame;
}

void Animator::SetCullingMode(int mode)
{
    m_CullingMode = mode;
    RecomputeVisibility();
}

// --- Culling ------------------------------------------------------------------------------------

void Animator::StopWatchingRenderers()
{
    for (SInt32 instanceID : m_CullingRenderers)
    {
        if (Object* renderer = Object::IDToPointer(instanceID))
            renderer->RemoveEventCallback(&Animator::OnRendererEvent, this);
    }
    m_CullingRenderers.clear();
}

void Animator::RecomputeVisibility()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    StopWatchingRenderers();
    if (m_CullingMode == kCullAlwaysAnimate)
    {
        m_Visible = true;
        return;
    }
    // Depth first: a game object before its children, the children in order.
    std::vector<Transform*> open;
    if (Transform* root = gameObject->QueryTransform())
        open.push_back(root);
    while (!open.empty())
    {
        Transform* transform = open.back();
        open.pop_back();
        if (Orvex::GameObject* owner = transform->GetGameObjectPtr())
        {
            if (Orvex::Component* renderer = owner->QueryComponentDerived(ClassID(Renderer)))
            {
                m_CullingRenderers.push_back(renderer->GetInstanceID());
                renderer->AddEventCallback(&Animator::OnRendererEvent, this);
            }
        }
        for (int i = transform->GetChildCount(); i-- > 0;)
            open.push_back(&transform->GetChild(i));
    }
    // Renderers already visible when the walk ends count at once: their next event may be far off.
    m_Visible = AnyWatchedRendererVisible();
}

bool Animator::AnyWatchedRendererVisible() const
{
    const AnimatedRendererServices* services = GetAnimatedRendererServices();
    if (services == nullptr)
        return false;
    for (SInt32 instanceID : m_CullingRenderers)
    {
        Object* renderer = Object::IDToPointer(instanceID);
        if (renderer != nullptr && services->isVisible(*renderer))
            return true;
    }
    return false;
}

void Animator::OnRendererEvent(void* userData, Object* sender, int eventKind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (eventKind)
    {
        case 0:
        {
            const bool wasVisible = animator.m_Visible;
            animator.m_Visible = true;
            if (!wasVisible)
                animator.OnBecameVisible();
            break;
        }
        case 1: animator.m_Visible = animator.AnyWatchedRendererVisible(); break;
        case 2:
        {
            dynamic_array<SInt32>& renderers = animator.m_CullingRenderers;
            for (size_t i = 0; i < renderers.size(); ++i)
            {
                if (renderers[i] == sender->GetInstanceID())
                {
                    renderers[i] = renderers.back();
                    renderers.pop_back();
                    break;
                }
            }
            // The renderer that goes may have been the only visible one.
            animator.m_Visible = animator.m_CullingMode == kCullAlwaysAnimate || animator.AnyWatchedRendererVisible();
            break;
        }
        default: break;
    }
}

int Animator::SetTrigger(int id)
{
    return RequestTrigger(id, true);
}

int Animator::ResetTrigger(int id)
{
    return RequestTrigger(id, false);
}

void Animator::SetControllerPlayable(AnimatorControllerPlayable* playable)
{
    if (playable == m_ControllerPlayable)
        return;
    m_ControllerPlayable = playable;
    m_Senders.clear();
}

int Animator::RequestTrigger(int id, bool value)
{
    // Parameters belong to the controller playable, which an animator without controller lacks.
    if (m_ControllerPlayable == nullptr)
        return kAnimatorParameterNoControllerPlayable;
    if (m_Senders.empty())
        m_ControllerPlayable->CollectStateMachineSenders(m_Senders);
    if (m_Senders.empty())
        return kAnimatorParameterNoControllerPlayable;
    // The senders are controller playables.
    auto* playable = static_cast<AnimatorControllerPlayable*>(m_Senders[0]);
    return value ? playable->SetTrigger(UInt32(id)) : playable->ResetTrigger(UInt32(id));
}

void Animator::ReportParameterError(int status, const char* name) const
{
    const std::string text = ComposeParameterError(status, name != nullptr ? name : "");
    if (!text.empty())
        WarningStringObject(text.c_str(), this);
}

std::string Animator::ComposeParameterError(int status, const char* name)
{
    switch (status)
    {
        case kAnimatorParameterDrivenByCurve: return FormatString("Parameter '%s' is controlled by a curve.", name);
        case kAnimatorParameterMissing: return FormatString("Parameter '%s' does not exist.", name);
        case kAnimatorParameterWrongType: return FormatString("Parameter type '%s' does not match.", name);
        default: return std::string();
    }
}

// --- Update ---------------------------------------------------------------------------------------

void Animator::GetStageCallbacks(dynamic_array<StageCallback>& callbacks)
{
    const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
    callbacks.push_back(StageCallback(&Animator::PreparePass, physics ? 0 : 3));
    callbacks.push_back(StageCallback(&Animator::ProcessPass, physics ? 1 : 4));
}

void Animator::ApplyStage()
{
    if (m_Graph != nullptr)
        m_Graph->SetStage(m_UpdateMode == kUpdateAnimatePhysics ? 0 : 3);
}

void Animator::PreparePass(dynamic_array<DirectorBinding>& bindings)
{
    UpdateBatch(bindings, true, false, false);
}

void Animator::ProcessPass(dynamic_array<DirectorBinding>& bindings)
{
    UpdateBatch(bindings, false, true, false);
}

float Animator::SelectDeltaTime(float graphDelta, float unscaledDelta) const
{
    return m_UpdateMode == kUpdateUnscaledTime && IsPlaying() ? unscaledDelta : graphDelta;
}

bool Animator::TakesPreparePass() const
{
    const bool firstEval = m_AvatarMemory != nullptr && m_AvatarMemory->m_FirstEval;
    return !(m_CullingMode == kCullCompletely && !m_Visible && !firstEval);
}

void Animator::UpdateBatch(dynamic_array<DirectorBinding>& bindings, bool prepare, bool process, bool force)
{
    float graphDelta = 0.0F;
    if (!bindings.empty() && bindings[0].graph != nullptr)
    {
        const FrameData& frame = bindings[0].graph->GetFrameData();
        graphDelta = float(frame.time - frame.lastTime);
    }
    const TimeManager* time = GetTimeManagerIfExists();
    const float unscaledDelta = time != nullptr ? float(time->GetUnscaledDeltaTime()) : 0.0F;

    dynamic_array<Animator*> animators(kMemTempAlloc);
    if (prepare)
    {
        for (const DirectorBinding& binding : bindings)
        {
            Animator* animator = static_cast<Animator*>(binding.player);
            if (binding.root != nullptr)
                animator->SetControllerPlayable(dynamic_cast<AnimatorControllerPlayable*>(binding.root));
            if ((animator->GetEnabled() || force) && animator->EnsureInitialized() && animator->TakesPreparePass())
                animators.push_back(animator);
        }
        for (Animator* animator : animators)
        {
            animator->SetDeltaTime(animator->SelectDeltaTime(graphDelta, unscaledDelta));
            if (!animator->m_JobFence.IsEmpty())
                SyncFence(animator->m_JobFence);
            if (animator->m_AvatarMemory != nullptr)
                animator->m_AvatarMemory->m_SkeletonPoseOutputReady = false;
        }
        // Evaluation, clip events, state-machine messages and root motion need the controller
        // binding, which IsInitializedAndBound reports; it never exists without a controller.
        animators.clear();
    }
    if (process)
    {
        for (const DirectorBinding& binding : bindings)
        {
            Animator* animator = static_cast<Animator*>(binding.player);
            if ((animator->GetEnabled() || force) && animator->EnsureInitialized() && animator->m_Visible)
                animators.push_back(animator);
        }
        for (Animator* animator : animators)
        {
            animator->RecordFrame(animator->SelectDeltaTime(graphDelta, unscaledDelta));
            if (graphDelta != 0.0F && animator->m_AvatarMemory != nullptr)
                animator->m_AvatarMemory->m_FirstEval = false;
        }
    }
}

void Animator::OnBecameVisible()
{
    const TimeManager* time = GetTimeManagerIfExists();
    if (!IsPlaying() || time == nullptr || time->GetDynamicTime().deltaTime == 0.0 || m_Graph == nullptr ||
        !EnsureInitialized())
        return;
    m_AvatarMemory->m_FirstEval = true;
    // The update at once (a forced batch of this animator alone, prepared when culled completely
    // or still at its first evaluation) is for an animator that owns its controller playable, which
    // only a controller gives.
}

void Animator::SetDeltaTime(float deltaTime)
{
    if (m_RecorderMode == kRecorderRecord && m_Speed < 0.0F)
        PlaybackAt(m_Recorder.GetCurrentTime() + deltaTime);
    else if (m_AvatarInput != nullptr)
        m_AvatarInput->m_DeltaTime = deltaTime;
    if (m_AvatarInput == nullptr)
        return;
    if (InPlayback())
    {
        m_AvatarInput->m_DeltaTime = m_PlaybackDeltaTime;
        m_PlaybackDeltaTime = 0.0F;
    }
    m_AvatarInput->m_LinearVelocityBlending = m_LinearVelocityBlending;
}

void Animator::RecordFrame(float deltaTime)
{
    // The controller memory recorded beside the avatar memory is the owned controller playable's:
    // without a controller reference there is none, and nothing is recorded.
    if (GetRuntimeAnimatorController() == nullptr || m_AvatarMemory == nullptr)
        return;
    if (m_RecorderMode != kRecorderRecord || m_Speed < 0.0F)
        return;
    m_Recorder.AddFrame(deltaTime * m_Speed, *m_AvatarMemory,
                        m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetControllerMemory() : nullptr);
}

void Animator::PlaybackAt(float time)
{
    const void* avatarBlob = nullptr;
    const void* controllerBlob = nullptr;
    const float frameTime = m_Recorder.FindFrame(time, avatarBlob, controllerBlob);
    if (avatarBlob == nullptr)
    {
        m_PlaybackDeltaTime = 0.0F;
        m_LastPlaybackTime = 0.0F;
        return;
    }
    // A time beyond the recording plays its end.
    if (time > m_Recorder.GetStopTime())
        time = m_Recorder.GetStopTime();
    m_LastPlaybackTime = time;
    // The avatar memory's blob is its head section alone (no offsets), so it always fits the
    // memory's own block.
    if (m_AvatarMemory == nullptr)
    {
        m_PlaybackDeltaTime = 0.0F;
        m_LastPlaybackTime = 0.0F;
        return;
    }
    std::memcpy(static_cast<void*>(m_AvatarMemory), avatarBlob, sizeof(kinovar::AvatarMemory));
    m_PlaybackDeltaTime = time - frameTime;
    // The recorded controller memory goes back to the owned controller playable, which only a
    // controller gives.
    if (controllerBlob != nullptr && GetRuntimeAnimatorController() != nullptr && m_ControllerPlayable != nullptr)
        m_ControllerPlayable->RestoreMemory(*static_cast<const kinovar::ControllerMemory*>(controllerBlob));
}
