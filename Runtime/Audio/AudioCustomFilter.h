#pragma once
// Script audio filters. A script component whose class has OnAudioFilterRead gets an
// AudioCustomFilter: a mixer DSP whose read callback hands each block to the script as a float
// array (length x input channels, interleaved) with the channel count, and writes the script's
// result back. A new DSP starts bypassed; the component turns the bypass off while it is enabled.
// A filter whose script throws passes its input through, so a broken script never plays stale or
// uninitialised samples.
//
// ScriptAudioBuffers keeps the reusable script float arrays of the filters and of the clips'
// script sample readers, each guarded by its own mutex (the callbacks run on the mixer's threads).
//
// Creation and destruction on the main thread; the read callback on the mixer thread.

#include "Platform/FMOD/fmod.h"
#include "Runtime/Mono/ScriptingHandles.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"

#include <atomic>
#include <mutex>
#include <vector>

class AudioListener;
class MonoBehaviour;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // The filter's DSP, made when missing (nothing while audio is disabled).
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Releases the DSP; the next GetOrCreateDSP makes a new one.
    void ReleaseDSP();
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }

    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* dspState, float* inbuffer, float* outbuffer, unsigned int length,
                                    int inchannels, int outchannels);

    // Kept across audio resets: whether the DSP was bypassed when the mixer stopped.
    bool m_SavedBypassState = true;
    // The audio source that plays the DSP (none here: no source is registered) and the listener
    // whose chain holds it.
    void* m_PlayingSource = nullptr;
    AudioListener* m_Listener = nullptr;

private:
    ScriptingDomainPtr m_Domain = nullptr;
    FMOD::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    std::atomic<bool> m_InCallback{false};
};

// Every filter alive, in the order made (main thread).
const std::vector<AudioCustomFilter*>& GetLiveAudioCustomFilters();

class ScriptAudioBuffers
{
public:
    ScriptAudioBuffers();
    ~ScriptAudioBuffers();
    ScriptAudioBuffers(const ScriptAudioBuffers&) = delete;
    ScriptAudioBuffers& operator=(const ScriptAudioBuffers&) = delete;

    // Makes the arrays anew in the current script domain: the reader array of 4096 floats, the
    // filter array of the DSP buffer length times the larger channel count.
    void Rebuild();
    // The stored array when its length is the one asked for; otherwise a new array of that length
    // holding the stored one's elements for the length both share. Call under the array's mutex.
    ScriptingArrayPtr GetPCMArray(int length);
    ScriptingArrayPtr GetFilterArray(int length);
    int GetFilterArrayLength() const { return m_FilterLength; }

    std::recursive_mutex filterMutex;
    std::recursive_mutex pcmMutex;

private:
    void Free();
    static ScriptingArrayPtr Resized(ScriptingGCHandle stored, int storedLength, int length);

    ScriptingGCHandle m_PCMArray = 0;
    int m_PCMLength = 0;
    ScriptingGCHandle m_FilterArray = 0;
    int m_FilterLength = 0;
};
