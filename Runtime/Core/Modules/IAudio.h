#pragma once
// Interface of the audio module; the module publishes its AudioModule through SetIAudio. The rest
// of the engine reaches audio only through it: the player calls it at fixed points of pausing,
// quitting and every frame, script components create, bypass and destroy their audio filters, and
// the collection of unused assets updates the video textures first. While no module is published
// every audio step is skipped; each operation does nothing (or answers no) unless the module
// overrides it.

class AudioCustomFilter;
class AudioClip;
class MonoBehaviour;
class WWW;
namespace FMOD
{
class DSP;
}
struct FMOD_GUID;

class IAudio
{
public:
    virtual ~IAudio() = 0;

    // The listener pause (every source that does not ignore it).
    virtual void SetPause(bool paused) {}
    // The player paused (true) or resumed (false).
    virtual void SetPausedByPlayer(bool paused) {}
    // Every listener's and source's fixed step, once per fixed step of a playing frame.
    virtual void FixedUpdate() {}
    // The audio and sound managers' frame update, after the canvas stages.
    virtual void Update() {}
    // The video textures: stopped when the player quits, paused late in a frame, updated before
    // unused assets are collected.
    virtual void StopVideoTextures() {}
    virtual void PauseVideoTextures() {}
    virtual void UpdateVideoTextures() {}
    virtual void VisitVideoTexturesFirst() {}
    virtual void VisitVideoTexturesSecond() {}
    // A clip fed by a download; null when the download cannot become one.
    virtual AudioClip* CreateAudioClipFromStream(WWW* download, bool stream, bool compressed, int soundType)
    {
        return nullptr;
    }
    virtual bool IsURLAudioTypeSupported(const char* url) { return false; }
    // Script audio filters of script components.
    virtual FMOD::DSP* GetOrCreateDSP(AudioCustomFilter* filter) { return nullptr; }
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) { return nullptr; }
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) {}
    virtual FMOD::DSP* GetDSP(AudioCustomFilter* filter) { return nullptr; }
    virtual void SetDSPBypass(FMOD::DSP* dsp, bool bypass) {}
    // The audio settings' post-load step.
    virtual void ApplySettings(int mode) {}
    // Null selects the default device; false without a manager or for a device that is not there.
    virtual bool SelectOutputDevice(const FMOD_GUID* guid) { return false; }
    virtual void SetOutputDeviceGUID(const FMOD_GUID* guid) {}
};

inline IAudio::~IAudio() = default;
