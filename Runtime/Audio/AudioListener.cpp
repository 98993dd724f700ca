/*
 * Feeds the mixer's 3D listener from a game object's transform and links that object's filters
 * into the FX_IgnoreVolume group. Enabling registers the listener with the audio manager, builds
 * the filter chain and pushes a first pose. After that the manager's Update and FixedUpdate calls
 * both arrive here, and m_VelocityUpdateMode lets one of them through to DoUpdate. A component
 * added later triggers ApplyFilters again through a registered message.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/FMODErrors.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"

ORVEX_IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour, AudioBehaviour, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AudioListener, AudioListener, &AudioListener::InitializeClass, nullptr, nullptr)

namespace AudioListenerDetail
{
FMOD_VECTOR ToFMOD(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}

// A direction of length 1e-5 or less says nothing: it becomes zero.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5F ? v / length : Vector3f(0, 0, 0);
}

// The cast relies on the handler being registered for the AudioListener class in InitializeClass.
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

// Whether the game object or one of its transform's ancestors carries a 3D rigid body (class 54).
bool MovesWithARigidBody(Orvex::GameObject& gameObject)
{
    // The walk starts at the object's own transform and ends at the root, so a body on a distant
    // parent counts too.
    for (Transform* transform = gameObject.QueryTransform(); transform != nullptr; transform = transform->GetParent())
        if (transform->GetGameObject().QueryComponentDerived(54) != nullptr)
            return true;
    return false;
}
} // namespace AudioListenerDetail

AudioListener::AudioListener(MemoryLabel label) : AudioBehaviour(label), m_WorldToLocal(Matrix4x4f::identity) {}

AudioListener::~AudioListener() = default;

void AudioListener::InitializeClass()
{
    RegisterMessageHandler(ClassID(AudioListener), kOnDidAddComponent, &AudioListenerDetail::OnDidAddComponent,
                           ClassID(Component));
}

// The last position is seeded from the current one, so the first DoUpdate gives zero velocity
// instead of a jump from wherever the listener was before. Registration comes before DoUpdate
// because that method publishes the pose only for the manager's active listener.
void AudioListener::AddToManager()
{
    if (Transform* transform = GetGameObject().QueryTransform())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->AddListener(this);
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->RemoveListener(this);
}

void AudioListener::Update()
{
    // The hierarchy walk runs while the mode is unknown, and its answer is kept. Until this first
    // Update, FixedUpdate does nothing.
    if (m_VelocityUpdateMode == kVelocityUnknown)
        m_VelocityUpdateMode =
            AudioListenerDetail::MovesWithARigidBody(GetGameObject()) ? kVelocityFixedStep : kVelocityEveryFrame;
    if (m_VelocityUpdateMode == kVelocityEveryFrame)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == kVelocityFixedStep)
        DoUpdate();
}

// Computes velocity from the distance moved since the previous call, so m_LastPosition must be
// replaced after the velocity is taken. The mixer gets the attributes from whichever listener runs
// this, while the pose used for source distances is limited to the active one. Without a transform
// nothing changes.
void AudioListener::DoUpdate()
{
    using namespace AudioListenerDetail;
    Transform* transform = GetGameObject().QueryTransform();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    transform->GetWorldToLocalMatrix(m_WorldToLocal);
    const TimeManager* time = GetTimeManagerIfExists();
    // Multiplying by the inverse step turns a distance into a speed: 0.5 units at an inverse delta
    // of 60 gives 30 units per second. Without a time manager the raw distance stands as the
    // velocity.
    const float inverseDelta = time != nullptr ? time->GetInverseDeltaTime() : 1.0F;
    m_LastVelocity = (position - m_LastPosition) * inverseDelta;
    const Vector3f forward = NormalizedOrZero(transform->TransformDirection(Vector3f(0, 0, 1)));
    const Vector3f up = NormalizedOrZero(transform->TransformDirection(Vector3f(0, 1, 0)));
    if (AudioManager* audio = GetAudioManagerIfExists())
    {
        audio->GetRuntime().SetListenerAttributes(ToFMOD(position), ToFMOD(m_LastVelocity), ToFMOD(forward),
                                                  ToFMOD(up));
        // The sources measure their distance to the active listener: the last one enabled.
        if (audio->GetActiveListener() == this)
            audio->GetRuntime().SetListenerPose(AudioListenerPose{true, position, m_WorldToLocal});
    }
    m_LastPosition = position;
    // A low-pass filter on the listener takes its curve's first level.
    if (auto* lowPass =
            static_cast<AudioLowPassFilter*>(GetGameObject().QueryComponentDerived(ClassID(AudioLowPassFilter))))
        if (lowPass->GetDSP() != nullptr && lowPass->m_LowpassLevelCustomCurve.GetKeyCount() > 0)
            lowPass->SetCutoff(AudioLowPassFilter::CutoffForLevel(lowPass->m_LowpassLevelCustomCurve.GetKey(0).value));
}

// Can be run repeatedly: a unit is taken out of its present place before it is added, so a new
// pass rebuilds the chain in component order without linking a unit twice. It does nothing while
// audio is disabled or there is no manager. A missing audio module skips the script filters but
// still handles the built-in ones.
void AudioListener::ApplyFilters()
{
    AudioManager* audio = GetAudioManagerIfExists();
    IAudio* module = GetIAudio();
    if (audio == nullptr || audio->IsAudioDisabled())
        return;
    Orvex::GameObject& gameObject = GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // (An entry whose component could not be loaded holds none.)
        Orvex::Component* entry = gameObject.GetComponentPtrAtIndex(i);
        if (entry == nullptr)
            continue;
        Orvex::Component& component = *entry;
        // The class test has to come before the static_cast below, which checks nothing itself.
        if (IsDerivedFromClassID(component.GetClassID(), ClassID(AudioFilter)))
        {
            // Built-in filters are made for the listener on their own; nothing else holds them.
            FMOD::DSP* dsp = static_cast<AudioFilter&>(component).GetOrCreateDSP(audio->GetFMODSystem());
            // No unit could be made, or the filter has no unit type; the remaining components are
            // still handled.
            if (dsp == nullptr)
                continue;
            FMOD_ASSERT(dsp->remove());
            FMOD_ASSERT(GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
            continue;
        }
        // Script filters come through the audio module.
        if (component.GetClassID() != ClassID(MonoBehaviour) || module == nullptr)
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(component);
        AudioCustomFilter* filter = behaviour.GetAudioCustomFilter();
        // A filter is created on demand for an active script that has the audio read method. One
        // that already exists is used without repeating these tests.
        if (filter == nullptr && behaviour.GetMessageMethod(kScriptMessageAudioFilterRead) != nullptr &&
            behaviour.IsActive())
        {
            filter = module->CreateAudioCustomFilter(&behaviour);
            behaviour.SetAudioCustomFilter(filter);
        }
        FMOD::DSP* dsp = filter != nullptr ? module->GetOrCreateDSP(filter) : nullptr;
        if (dsp == nullptr)
            continue;
        // A script filter has a single unit, so one that a source is already playing through stays
        // there and is not moved to the listener.
        if (filter->m_PlayingSource != nullptr)
        {
            WarningString("GameObject has both an AudioSource and an AudioListener attached. While built-in filters "
                          "like lowpass are instantiated separately, the custom script DSP filter components may only "
                          "be used by either the AudioSource or AudioListener at a time. In this case it was attached "
                          "to the AudioListener first, so it remains connected to this.");
            continue;
        }
        // Recorded before the unit is moved, so the filter names the listener whose chain it
        // joins.
        filter->m_Listener = this;
        FMOD_ASSERT(dsp->remove());
        FMOD_ASSERT(GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    }
}
