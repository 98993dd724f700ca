#pragma once
// The audio module: the engine reaches audio only through it (IAudio, published by the module's
// initialise step and withdrawn at clean-up). It forwards to the audio manager of slot 3 when one
// is loaded, and owns the audio script-class cache: the script methods the audio code invokes.

#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Mono/ScriptingHandles.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"

class AudioModule : public IAudio
{
public:
    void SetPause(bool paused) override;
    void SetPausedByPlayer(bool paused) override;
    void FixedUpdate() override;
    void Update() override;
    FMOD::DSP* GetOrCreateDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override;
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override;
    FMOD::DSP* GetDSP(AudioCustomFilter* filter) override;
    void SetDSPBypass(FMOD::DSP* dsp, bool bypass) override;
    bool IsURLAudioTypeSupported(const char* url) override;
    AudioClip* CreateAudioClipFromStream(WWW* download, bool stream, bool compressed, int soundType) override;
    void ApplySettings(int mode) override;
    bool SelectOutputDevice(const FMOD_GUID* guid) override;
    void SetOutputDeviceGUID(const FMOD_GUID* guid) override;
};

// The module's lifetime steps, as the engine's module lists run them.
void AudioModuleStart();
void AudioModuleShutdown();

// The audio script-class cache (null while the script runtime is down; null entries for missing
// methods, each logged when the cache is filled).
struct AudioScriptingClasses
{
    ScriptingMethodPtr invokePCMReaderCallback = nullptr;
    ScriptingMethodPtr invokePCMSetPositionCallback = nullptr;
    ScriptingMethodPtr invokeOnAudioConfigurationChanged = nullptr;
    ScriptingClassPtr webCamDevice = nullptr;
};
const AudioScriptingClasses* GetAudioScriptingClasses();
void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
