/*
 * Runs a script's audio filter method as a unit in FMOD's mixer. Each filter owns one DSP whose
 * read callback finds the filter through the unit's user data, copies the block into a managed
 * array, invokes the script and copies the result to the output. The managed arrays belong to the
 * audio manager's shared buffers, which keep them alive with GC handles and guard them with
 * mutexes, since the mixer's thread uses them while they may be rebuilt elsewhere.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include "Platform/Kestro/Array.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/FMODErrors.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"

#include <algorithm>
#include <cstring>

namespace AudioCustomFilterDetail
{
// Filters in order of creation, not owned: the constructor adds each one and the destructor
// removes it. No lock guards the list.
std::vector<AudioCustomFilter*> s_Live;

bool AudioDisabled()
{
    AudioManager* audio = GetAudioManagerIfExists();
    return audio == nullptr || audio->IsAudioDisabled();
}

// The running manager's holder of script arrays, or null while audio or scripts are down.
ScriptAudioBuffers* Buffers()
{
    AudioManager* audio = GetAudioManagerIfExists();
    return audio != nullptr && !audio->IsAudioDisabled() ? audio->GetScriptAudioBuffers() : nullptr;
}
} // namespace AudioCustomFilterDetail

const std::vector<AudioCustomFilter*>& GetLiveAudioCustomFilters()
{
    return AudioCustomFilterDetail::s_Live;
}

// While audio is off no unit is made here; m_DSP stays null and a later GetOrCreateDSP can make
// it.
AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour)
{
    AudioCustomFilterDetail::s_Live.push_back(this);
    GetOrCreateDSP();
}

// The unit holds this object's address as its user data, so it has to be released before the
// object's memory goes.
AudioCustomFilter::~AudioCustomFilter()
{
    ReleaseDSP();
    std::erase(AudioCustomFilterDetail::s_Live, this);
}

// Can be called repeatedly: an existing unit is returned as it is. The result is null while audio
// is off with no unit made, or when FMOD fails to create one.
FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP != nullptr || AudioCustomFilterDetail::AudioDisabled())
        return m_DSP;
    FMOD_DSP_DESCRIPTION dspdesc{};
    dspdesc.read = ReadCallback;
    dspdesc.userdata = this;
    FMOD_ASSERT(GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP));
    if (m_DSP == nullptr)
        return nullptr;
    // It runs only once its component is enabled.
    FMOD_ASSERT(m_DSP->setBypass(true));
    m_Domain = PeekMonoManager() != nullptr ? ScriptingGetRootDomain() : nullptr;
    return m_DSP;
}

// Clearing m_DSP lets the next GetOrCreateDSP make a new unit, which starts bypassed again.
void AudioCustomFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    FMOD_ASSERT(m_DSP->release());
    m_DSP = nullptr;
    m_Listener = nullptr;
}

// FMOD calls this from its mixer, on a thread the script runtime may not know, hence the
// attachment below.
FMOD_RESULT AudioCustomFilter::ReadCallback(FMOD_DSP_STATE* dspState, float* inbuffer, float* outbuffer,
                                            unsigned int length, int inchannels, int)
{
    void* userData = nullptr;
    if (dspState == nullptr || dspState->instance == nullptr || dspState->instance->getUserData(&userData) != FMOD_OK)
        return FMOD_OK;
    auto* filter = static_cast<AudioCustomFilter*>(userData);
    if (filter == nullptr || filter->m_Behaviour == nullptr || !filter->m_Behaviour->GetEnabled())
        return FMOD_OK;
    ScriptAudioBuffers* buffers = AudioCustomFilterDetail::Buffers();
    if (buffers == nullptr)
        return FMOD_OK;
    filter->m_InCallback = true;
    // A negative channel count is clamped to 0, as its conversion to size_t would give a huge copy
    // size. A stereo block of 1024 frames gives 2048 samples.
    const std::size_t count = std::size_t(length) * std::size_t(std::max(inchannels, 0));
    {
        ScopedScriptingThreadAttach attach;
        // Held from fetching the array until its samples are copied out: filters share the array,
        // and Rebuild replaces it under the same mutex. Being declared after the attachment, the
        // lock is released before the thread detaches.
        std::lock_guard<std::recursive_mutex> lock(buffers->filterMutex);
        ScriptingArrayPtr array = attach.IsAttached() ? buffers->GetFilterArray(int(count)) : nullptr;
        ScriptingObjectPtr instance = filter->m_Behaviour->GetInstance();
        ScriptingMethodPtr method = filter->m_Behaviour->GetMessageMethod(kScriptMessageAudioFilterRead);
        bool written = false;
        if (array != nullptr && instance != nullptr && method != nullptr)
        {
            float* data = ScriptingArrayElementAddress<float>(array, 0);
            std::memcpy(data, inbuffer, count * sizeof(float));
            ScriptingInvocation invocation(method);
            invocation.target = instance;
            invocation.contextInstanceID = filter->m_Behaviour->GetInstanceID();
            // The script method receives the samples first and the channel count second.
            invocation.Arguments().AddArray(array);
            invocation.Arguments().AddInt(inchannels);
            ScriptingExceptionPtr exception = nullptr;
            invocation.Invoke(&exception);
            if (exception == nullptr)
            {
                const std::size_t back = std::min<std::size_t>(count, std::size_t(ScriptingArrayLength(array)));
                std::memcpy(outbuffer, data, back * sizeof(float));
                written = true;
            }
        }
        // A script that threw (or could not run) passes its input on: the block is never stale.
        if (!written)
            std::memcpy(outbuffer, inbuffer, count * sizeof(float));
    }
    filter->m_InCallback = false;
    return FMOD_OK;
}

ScriptAudioBuffers::ScriptAudioBuffers() = default;

ScriptAudioBuffers::~ScriptAudioBuffers()
{
    Free();
}

// A handle of 0 means no array. Resetting handles and lengths makes a second call do nothing,
// which matters because both Rebuild and the destructor call this.
void ScriptAudioBuffers::Free()
{
    if (m_PCMArray != 0)
        ScriptingGCHandleFree(m_PCMArray);
    if (m_FilterArray != 0)
        ScriptingGCHandleFree(m_FilterArray);
    m_PCMArray = m_FilterArray = 0;
    m_PCMLength = m_FilterLength = 0;
}

// Without a running FMOD system or Mono it returns early and leaves the present arrays alone. Code
// that needs both mutexes must take filterMutex first, as here, or the two could deadlock.
void ScriptAudioBuffers::Rebuild()
{
    AudioManager* audio = GetAudioManagerIfExists();
    if (audio == nullptr || audio->GetFMODSystem() == nullptr || PeekMonoManager() == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> filterLock(filterMutex);
    std::lock_guard<std::recursive_mutex> pcmLock(pcmMutex);
    Free();
    unsigned int bufferLength = 0;
    FMOD_ASSERT(audio->GetFMODSystem()->getDSPBufferSize(&bufferLength, NULL));
    int outputChannels = 0, maxInputChannels = 0;
    FMOD_ASSERT(audio->GetFMODSystem()->getSoftwareFormat(NULL, NULL, &outputChannels, &maxInputChannels, NULL, NULL));
    ScriptingClassPtr single = GetMonoManager().GetCommonClasses().systemSingle;
    m_PCMLength = 4096;
    // The GC handle is what keeps the array alive, since native pointers to it aren't seen as
    // references.
    m_PCMArray = ScriptingGCHandleNew(ScriptingArrayNew(single, m_PCMLength));
    // Sized for the wider of the two channel counts: 1024 frames with 2 outputs and 6 inputs give
    // 6144 samples.
    m_FilterLength = int(bufferLength) * std::max(outputChannels, maxInputChannels);
    m_FilterArray = ScriptingGCHandleNew(ScriptingArrayNew(single, m_FilterLength));
}

// Returns the stored array only on an exact match of length. Otherwise it allocates a new one on
// each call and copies over what fits: from 6144 to 2048 the first 2048 samples, from 2048 to 4096
// all 2048, with zeros after them. The new array isn't put in the handle, so the caller has to
// keep it reachable.
ScriptingArrayPtr ScriptAudioBuffers::Resized(ScriptingGCHandle stored, int storedLength, int length)
{
    auto* current = stored != 0 ? static_cast<ScriptingArrayPtr>(ScriptingGCHandleGetTarget(stored)) : nullptr;
    if (current != nullptr && storedLength == length)
        return current;
    if (PeekMonoManager() == nullptr)
        return nullptr;
    ScriptingArrayPtr made = ScriptingArrayNew(GetMonoManager().GetCommonClasses().systemSingle, length);
    if (current != nullptr && made != nullptr)
    {
        const int shared = std::min(storedLength, length);
        // A zero length is skipped, as an empty array has no element 0 to take the address of.
        if (shared > 0)
            std::memcpy(ScriptingArrayElementAddress<float>(made, 0), ScriptingArrayElementAddress<float>(current, 0),
                        std::size_t(shared) * sizeof(float));
    }
    return made;
}

ScriptingArrayPtr ScriptAudioBuffers::GetPCMArray(int length)
{
    return Resized(m_PCMArray, m_PCMLength, length);
}

// Takes no lock itself; the read callback already holds filterMutex when it calls this.
ScriptingArrayPtr ScriptAudioBuffers::GetFilterArray(int length)
{
    return Resized(m_FilterArray, m_FilterLength, length);
}
