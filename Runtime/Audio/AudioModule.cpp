/*
 * Connects the audio system to the rest of the engine: it publishes an IAudio implementation,
 * forwards its calls to the AudioManager, and carries configuration changes to scripts. A static
 * registrar hooks start and shutdown into the engine's module callbacks. The forwarding calls look
 * the manager up each time and do nothing, or answer false, without one, so the module may run
 * before a manager exists. Script classes and methods are looked up on first use and dropped
 * together with the script runtime's caches.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Platform/FMOD/fmod.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/EngineModuleCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"

namespace AudioModuleDetail
{
AudioModule* s_Module = nullptr;
AudioScriptingClasses* s_Classes = nullptr;

// The cache registration takes a fill callback as well as a clear one; filling happens on demand
// in GetClasses, so there is nothing to do here.
void FillNothing() {}

// Resetting the pointer is what makes the next GetClasses look everything up again, instead of
// using methods of a script runtime that has gone.
void ClearClasses()
{
    ORVEX_DELETE(s_Classes, kMemScriptManager);
    s_Classes = nullptr;
}

// Filled on first use while the script runtime runs; cleared with the script runtime's caches.
const AudioScriptingClasses* GetClasses()
{
    if (s_Classes != nullptr)
        return s_Classes;
    // Null is returned without being remembered, so a call made before the script runtime is up
    // does not spoil later ones.
    if (PeekMonoManager() == nullptr)
        return nullptr;
    // Outlives the cache itself, so clearing and refilling does not register the callbacks twice.
    // It takes the registration's answer, so a refusal is tried again at the next fill.
    static bool s_Registered = false;
    if (!s_Registered)
        s_Registered = RegisterScriptingClassCacheCallbacks(&FillNothing, &ClearClasses);
    const char* const assembly = "OrvexEngine.dll";
    const char* const space = "OrvexEngine";
    s_Classes = ORVEX_NEW(AudioScriptingClasses, kMemScriptManager)();
    // A lookup that yields null stays null until the cache is cleared, so a method has to be
    // tested before it is invoked.
    s_Classes->invokePCMReaderCallback =
        GetScriptingMethodOrError(assembly, space, "AudioClip", "InvokePCMReaderCallback_Internal");
    s_Classes->invokePCMSetPositionCallback =
        GetScriptingMethodOrError(assembly, space, "AudioClip", "InvokePCMSetPositionCallback_Internal");
    s_Classes->invokeOnAudioConfigurationChanged =
        GetScriptingMethodOrError(assembly, space, "AudioSettings", "InvokeOnAudioConfigurationChanged");
    s_Classes->webCamDevice = GetScriptingClass(assembly, space, "WebCamDevice");
    return s_Classes;
}

void NoModuleStep() {}

void RegisterAudioModule()
{
    EngineModuleCallbacks& modules = GetEngineModuleCallbacks();
    modules.initialize.Register(&AudioModuleStart);
    modules.unused.Register(&NoModuleStep);
    modules.cleanup.Register(&AudioModuleShutdown);
}

// Its construction during static initialisation hands the function over; nothing here calls it by
// name.
const EngineModuleRegistrar s_Registrar(&RegisterAudioModule);
} // namespace AudioModuleDetail

// A second start while the module runs changes nothing, so the one instance is never replaced or
// leaked.
void AudioModuleStart()
{
    using namespace AudioModuleDetail;
    if (s_Module != nullptr)
        return;
    s_Module = ORVEX_NEW(AudioModule, kMemAudio)();
    SetIAudio(s_Module);
    SetAudioConfigurationChangedHandler(&InvokeOnAudioConfigurationChanged);
}

// The handler and the published interface are withdrawn before the module is deleted, so no caller
// can pick up a dangling pointer.
void AudioModuleShutdown()
{
    using namespace AudioModuleDetail;
    if (s_Module == nullptr)
        return;
    SetAudioConfigurationChangedHandler(nullptr);
    SetIAudio(nullptr);
    ORVEX_DELETE(s_Module, kMemAudio);
    s_Module = nullptr;
}

const AudioScriptingClasses* GetAudioScriptingClasses()
{
    return AudioModuleDetail::GetClasses();
}

void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    const AudioScriptingClasses* classes = AudioModuleDetail::GetClasses();
    if (classes == nullptr || classes->invokeOnAudioConfigurationChanged == nullptr)
        return;
    ScriptingInvocation invocation(classes->invokeOnAudioConfigurationChanged);
    invocation.Arguments().AddBoolean(deviceWasChanged);
    // Receives whatever the script throws; it is not passed on to the code that dispatched the
    // change.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void AudioModule::SetPause(bool paused)
{
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->SetPause(paused);
}

void AudioModule::SetPausedByPlayer(bool paused)
{
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->SetPausedByPlayer(paused);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* audio = GetAudioManagerIfExists();
    if (audio == nullptr)
        return;
    audio->Update();
    // Asked for after the manager's update, because that update can reset the mixer. It is null
    // while audio is disabled.
    if (SoundManager* sounds = audio->GetSoundManager())
        sounds->Update();
}

FMOD::DSP* AudioModule::GetOrCreateDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

// The caller owns the filter and gives it back through DestroyAudioCustomFilter, which keeps the
// new and the delete together in this module.
AudioCustomFilter* AudioModule::CreateAudioCustomFilter(MonoBehaviour* behaviour)
{
    return new AudioCustomFilter(behaviour);
}

void AudioModule::DestroyAudioCustomFilter(AudioCustomFilter* filter)
{
    delete filter;
}

// Unlike GetOrCreateDSP, this asks only for the unit the filter already has.
FMOD::DSP* AudioModule::GetDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

AudioClip* AudioModule::CreateAudioClipFromStream(WWW* download, bool stream, bool compressed, int soundType)
{
    auto* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->InitializeDefaults();
    // A clip that cannot be set up from the download is destroyed here, so the caller gets either
    // an initialised clip or null and never has to clean up.
    if (!clip->InitFromStream(download, false, stream, compressed, FMOD_SOUND_TYPE(soundType)))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsURLAudioTypeSupported(const char* url)
{
    return AudioClip::IsURLAudioTypeSupported(url);
}

void AudioModule::SetDSPBypass(FMOD::DSP* dsp, bool bypass)
{
    if (dsp != nullptr)
        dsp->setBypass(bypass);
}

void AudioModule::ApplySettings(int mode)
{
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->PostLoad(mode);
}

bool AudioModule::SelectOutputDevice(const FMOD_GUID* guid)
{
    AudioManager* audio = GetAudioManagerIfExists();
    // No manager and a refused device give the same answer, false.
    return audio != nullptr && audio->SelectOutputDevice(guid);
}

void AudioModule::SetOutputDeviceGUID(const FMOD_GUID* guid)
{
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->SetOutputDeviceGUID(guid);
}
