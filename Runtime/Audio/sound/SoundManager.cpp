/*
 * Moves each sound from creation through loading and use to destruction, with three lists as the
 * stages: loading, loaded and awaiting disposal. Creation yields an instance holding one count on
 * its shared block, and integration lists it and returns a handle with a second count. Update
 * polls what is opening, starts the waiting voices and destroys disposed sounds that have finished
 * opening. Dropping the last handle only moves a sound to the disposal list; the mixer object is
 * released by a later pass. Mixer errors reach the caller as an empty handle, a result code or a
 * deleted voice.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include "Runtime/Audio/FMODErrors.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
// Returns null both when the sound has no sub-sounds and when the lookup yields none. Callers
// answer null by playing the container itself, so the lookup's result code is not needed.
FMOD::Sound* GetSubSound(FMOD::Sound* sound, int index)
{
    int numSubSounds = 0;
    FMOD_ASSERT(sound->getNumSubSounds(&numSubSounds));
    if (numSubSounds < 1)
        return nullptr;
    FMOD::Sound* subsound = nullptr;
    sound->getSubSound(index, &subsound);
    return subsound;
}
}

// The user data record points back at this instance and the mixer keeps the record's address, so
// an instance must stay where it was allocated and never be copied.
SoundHandle::Instance::Instance() : m_UserData{SoundInstanceUserDataTag(), this, kSoundInstanceUserDataText} {}

// Adds the caller's count on top of the instance's own. A null instance, or one without a shared
// block yet, gives an empty handle.
SoundHandle::SoundHandle(Instance* instance)
{
    if (instance != nullptr && instance->m_Shared != nullptr)
    {
        m_Shared = instance->m_Shared;
        m_Shared->count.fetch_add(1);
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->count.fetch_add(1);
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Covers self-assignment and two empty handles as well; past this point the two blocks differ.
    if (m_Shared == other.m_Shared)
        return *this;
    // Read before the count drops, because the shared block may be deleted below.
    Instance* old = GetInstance();
    SharedData* oldShared = m_Shared;
    if (other.m_Shared != nullptr)
        other.m_Shared->count.fetch_add(1);
    m_Shared = other.m_Shared;
    // The count can reach zero here only after Destroy gave up the instance's own count. Destroy
    // has then also cleared the instance pointer, so old is null whenever the block is deleted.
    if (oldShared != nullptr && oldShared->count.fetch_sub(1) == 1)
        delete oldShared;
    if (old != nullptr)
        old->ReleaseIfNotReferenced();
    return *this;
}

SoundHandle::~SoundHandle()
{
    // Goes through the assignment of an empty handle, so a handle to a live sound must be
    // destroyed on the main thread: the release check asserts it.
    Release();
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    AssertMainThread("void SoundHandle::Instance::ReleaseIfNotReferenced()");
    // A count of 1 is the instance's own, meaning no handle is left. A sound still opening or with
    // voices waiting is spared; Update asks again once it is loaded and its voices are started.
    if (m_Shared != nullptr && m_Shared->count.load() == 1 && (m_LoadState == kLoaded || m_LoadState == kFailed) &&
        m_PendingChannels.empty())
        m_Manager->DisposeSound(this);
}

// Advances by at most one state per call. A container with sub-sounds goes from opening container
// to opening sound in one call and can be loaded in the next at the earliest; in any other state
// nothing happens.
void SoundHandle::Instance::UpdateLoadState()
{
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    if (m_LoadState == kOpeningSound)
    {
        if (m_Sound->getOpenState(&state, NULL, NULL, NULL) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            // Set on the sub-sound itself, since the record given at creation went to the
            // container.
            FMOD_ASSERT(m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoaded;
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kFailed;
    }
    else if (m_LoadState == kOpeningContainer)
    {
        if (m_FSB->getOpenState(&state, NULL, NULL, NULL) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            m_Sound = GetSubSound(m_FSB, m_SubSoundIndex);
            if (m_Sound != nullptr)
                m_LoadState = kOpeningSound;
            else
            {
                // Without a sub-sound the container becomes the sound. Clearing m_FSB keeps to one
                // owner, so Destroy releases the object once.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                FMOD_ASSERT(m_Sound->setUserData(&m_UserData));
                m_LoadState = kLoaded;
            }
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kFailed;
    }
}

// On success the new sound is in m_FSB, even when it is no container; the callers sort that out.
// The instance is not yet in any list and has no manager, so it must still be integrated.
FMOD_RESULT CreateFMODSound(FMOD::System* system, SoundHandle::Instance** out, const char* name, FMOD_MODE mode,
                            const SampleClipInfo* clip, unsigned int length, unsigned int offset,
                            FMOD_CREATESOUNDEXINFO* exinfo)
{
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    FMOD_CREATESOUNDEXINFO local{};
    if (exinfo == nullptr)
    {
        local.cbsize = 136;
        local.length = length;
        local.fileoffset = offset;
        if (!(mode & FMOD_NONBLOCKING))
            local.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
        exinfo = &local;
    }
    auto* instance = new SoundHandle::Instance();
    instance->m_LoadState = (mode & FMOD_NONBLOCKING) ? SoundHandle::kOpeningContainer : SoundHandle::kOpeningSound;
    instance->m_Mode = mode;
    instance->m_Clip = clip;
    // Written into the caller's struct when one is passed, replacing its userdata; the retry below
    // changes its suggested type too.
    exinfo->userdata = &instance->m_UserData;
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = system->createSound(name, mode, exinfo, &sound);
    if (result == FMOD_ERR_FORMAT)
    {
        exinfo->suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        result = system->createSound(name, mode, exinfo, &sound);
    }
    if (result != FMOD_OK)
    {
        ErrorString(FormatString("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", name,
                                 FMOD_ErrorString(result)));
        // Plain deletion is enough here: no shared block exists and no list or handle knows the
        // instance.
        delete instance;
        *out = nullptr;
        return result;
    }
    instance->m_FSB = sound;
    instance->m_Shared = new SoundHandle::SharedData();
    instance->m_Shared->instance = instance;
    *out = instance;
    return FMOD_OK;
}

SoundManager::SoundManager(FMOD::System* system) : m_System(system) {}

SoundManager::~SoundManager()
{
    // Loads finish first: a sound still opening cannot be released. They run on the mixer's loader
    // thread, so this waits for them, for a bounded time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m_Loading.empty() && std::chrono::steady_clock::now() < giveUp)
    {
        // Both updates are needed: the manager's polls the loads and moves them on, the system's
        // drives the mixer.
        Update();
        m_System->update();
        if (!m_Loading.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Iterates over a copy, because DisposeSound erases from the list being walked.
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Loaded))
        DisposeSound(instance);
    // Only loads that outlasted the wait are left here.
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Loading))
        DisposeSound(instance);
    FlushDisposedSounds();
}

SoundHandle SoundManager::GetHandle(const SoundResource& resource, int subSoundIndex, FMOD_MODE mode,
                                    std::uint32_t flags, const SampleClipInfo* clip, bool noShare)
{
    AssertMainThread("SoundHandle SoundManager::GetHandle(...)");
    // Only loaded sounds are shared: a second request made while the first is still loading
    // creates its own instance. The flag tested is the one the existing sound was made with, not
    // the one passed in.
    if (!noShare)
        for (SoundHandle::Instance* instance : m_Loaded)
            if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex &&
                instance->m_Mode == mode && (instance->m_Flags & SoundHandle::kShareable))
                return SoundHandle(instance);
    SoundHandle::Instance* instance = nullptr;
    if (CreateFMODSound(m_System, &instance, resource.path.c_str(), mode, clip,
                        static_cast<unsigned int>(resource.size), static_cast<unsigned int>(resource.offset),
                        nullptr) != FMOD_OK)
        return SoundHandle();
    instance->m_Manager = this;
    int state = instance->m_LoadState;
    // A blocking create has already opened the file, so the sub-sound is resolved here and the
    // instance skips the polling states. A non-blocking one keeps its opening state and is
    // resolved by UpdateLoadState.
    if (!(mode & FMOD_NONBLOCKING))
    {
        instance->m_SubSoundIndex = subSoundIndex;
        instance->m_Sound = GetSubSound(instance->m_FSB, subSoundIndex);
        if (instance->m_Sound == nullptr)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        FMOD_ASSERT(instance->m_Sound->setUserData(&instance->m_UserData));
        state = SoundHandle::kLoaded;
    }
    SoundHandle handle = IntegrateFMODSound(instance, resource, flags, subSoundIndex, state);
    // The instance's own count was taken at creation; the handle holds the caller's.
    return handle;
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const SoundResource& resource,
                                             std::uint32_t flags, int subSoundIndex, int loadState)
{
    // Set before the instance is listed, since UpdateLoadState reads the sub-sound index and a
    // release goes through the manager pointer.
    instance->m_Manager = this;
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = loadState;
    instance->m_Resource = resource;
    (loadState == SoundHandle::kLoaded ? m_Loaded : m_Loading).push_back(instance);
    // The container is preferred while the instance holds one.
    FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound != nullptr && instance->m_Clip != nullptr && instance->m_Clip->compressionFormat == 7)
    {
        const unsigned int start = 2112;
        // The length and rate come from stored data: a negative, non-finite or oversized product
        // is held to what a loop end can be.
        const double product = double(instance->m_Clip->lengthSeconds) * double(instance->m_Clip->frequency);
        const double limit = double(0xFFFFFFFFu - start);
        // For 2 seconds at 44100 Hz the product is 88200, so the loop runs from 2112 to 90312. A
        // NaN fails the first comparison and gives 0 frames, which also keeps the cast within
        // range.
        const auto frames = static_cast<unsigned int>(product > 0.0 ? (product < limit ? product : limit) : 0.0);
        FMOD_ASSERT(sound->setLoopPoints(start, FMOD_TIMEUNIT_PCM, start + frames, FMOD_TIMEUNIT_PCM));
    }
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandleFromFMODSound(FMOD::Sound* sound, std::uint32_t flags, const SampleClipInfo* clip)
{
    AssertMainThread("SoundHandle SoundManager::GetHandleFromFMODSound(...)");
    if (sound == nullptr)
        return SoundHandle();
    // Matches by pointer alone and ignores the shareable flag; the flags and clip passed in are
    // not used when a match is found. A second instance of one sound would release it twice.
    for (SoundHandle::Instance* instance : m_Loaded)
        if (instance->m_Sound == sound)
            return SoundHandle(instance);
    auto* instance = new SoundHandle::Instance();
    // The instance owns the sound from here on: with no container set, Destroy releases this
    // pointer.
    instance->m_Sound = sound;
    instance->m_Clip = clip;
    instance->m_Shared = new SoundHandle::SharedData();
    instance->m_Shared->instance = instance;
    FMOD_ASSERT(sound->setUserData(&instance->m_UserData));
    return IntegrateFMODSound(instance, SoundResource(), flags, -1, SoundHandle::kLoaded);
}

FMOD_RESULT SoundManager::CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                              SoundHandle& handle, std::uint32_t flags, const SampleClipInfo* clip)
{
    AssertMainThread("FMOD_RESULT SoundManager::CreateSoundInternal(...)");
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = CreateFMODSound(m_System, &instance, name, mode, clip, 0, 0, exinfo);
    if (result != FMOD_OK)
    {
        // Emptying the handle also drops the sound it held before, which may dispose that one.
        handle = SoundHandle();
        return result;
    }
    // The sound is played as it is, with no sub-sound lookup, so it moves straight to m_Sound and
    // is listed as loaded.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateFMODSound(instance, SoundResource(), flags, -1, SoundHandle::kLoaded);
    return FMOD_OK;
}

// Takes over the voice. It may already be deleted on return, when the handle is empty or the mixer
// refuses to play, so the caller must not rely on its pointer afterwards.
void SoundManager::PlayWhenLoaded(const SoundHandle& handle, SoundChannelInstance* voice)
{
    SoundHandle::Instance* instance = handle.GetInstance();
    if (instance == nullptr)
    {
        delete voice;
        return;
    }
    if (instance->m_LoadState != SoundHandle::kLoaded || StartChannel(instance, voice) == kDeferred)
        instance->m_PendingChannels.push_back(voice);
}

// The result says who has the voice: started, it has a channel; deferred, the caller must queue
// it; dropped, it has been deleted and must not be touched.
SoundManager::StartResult SoundManager::StartChannel(SoundHandle::Instance* instance, SoundChannelInstance* voice)
{
    FMOD::Channel* channel = nullptr;
    // Started paused so that nothing is heard before the buffered values and the volume are in
    // place; the pause state is therefore settled last.
    FMOD_RESULT result = m_System->playSound(FMOD_CHANNEL_FREE, instance->m_Sound, true, &channel);
    if (result == FMOD_OK)
    {
        voice->SetFMODChannel(channel);
        voice->ApplyBufferedParameters();
        voice->UpdateVolume();
        voice->UpdatePauseState();
        return kStarted;
    }
    const int instanceID = instance->m_Clip ? instance->m_Clip->instanceID : 0;
    if (result == FMOD_ERR_NOTREADY)
    {
        // Kept and tried again at the next update.
        ORVEX_LOG_ENTRY(
            FormatString("Streaming system overload -- deferring playback. FMOD Error: %s", FMOD_ErrorString(result)),
            kScriptingWarning, instanceID);
        return kDeferred;
    }
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        ORVEX_LOG_ENTRY("Ran out of virtual channels. Sound will not be played.", kScriptingWarning, instanceID);
    else
        ORVEX_LOG_ENTRY(FormatString("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result)), kError,
                        instanceID);
    // Nothing will start it later: the voice goes.
    delete voice;
    return kDropped;
}

// The order matters: loads are advanced first, so a sound that fails or turns out unreferenced in
// the first loop is already in the disposal list and is destroyed in the same call.
void SoundManager::Update()
{
    AssertMainThread("void SoundManager::Update()");
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Loading))
    {
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kFailed)
        {
            for (SoundChannelInstance* voice : instance->m_PendingChannels)
                delete voice;
            instance->m_PendingChannels.clear();
            DisposeSound(instance);
            continue;
        }
        if (instance->m_LoadState != SoundHandle::kLoaded)
            continue;
        bool deferred = false;
        std::vector<SoundChannelInstance*> pending;
        // Swapped out so that deferred voices can be queued again without changing the vector
        // being walked.
        pending.swap(instance->m_PendingChannels);
        for (SoundChannelInstance* voice : pending)
        {
            // Stopped while it was waiting: it never got a channel whose end would delete it.
            if (voice->IsStopped())
            {
                delete voice;
                continue;
            }
            if (StartChannel(instance, voice) == kDeferred)
            {
                instance->m_PendingChannels.push_back(voice);
                deferred = true;
            }
        }
        // With a voice deferred, the instance stays in the loading list although its state is
        // loaded. The next update then skips the polling and goes straight to the voices left.
        if (deferred || instance->m_Disposed)
            continue;
        Unlist(instance);
        m_Loaded.push_back(instance);
        // Nobody holds it any more: it goes now rather than staying pinned in the loaded list.
        instance->ReleaseIfNotReferenced();
    }
    // A disposed sound that was still opening is destroyed once it has opened (or failed to).
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Disposal))
    {
        if (instance->m_LoadState == SoundHandle::kOpeningContainer ||
            instance->m_LoadState == SoundHandle::kOpeningSound)
            instance->UpdateLoadState();
        // Voices still waiting on a disposed sound are not started when it opens; Destroy deletes
        // them.
        if (instance->m_LoadState == SoundHandle::kLoaded || instance->m_LoadState == SoundHandle::kFailed)
            Destroy(instance);
    }
}

// Erases from all three lists, so callers need not know the current stage and an instance is never
// listed twice.
void SoundManager::Unlist(SoundHandle::Instance* instance)
{
    std::erase(m_Loading, instance);
    std::erase(m_Loaded, instance);
    std::erase(m_Disposal, instance);
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    // Makes a second call harmless: the instance is neither listed twice nor destroyed twice.
    if (instance->m_Disposed)
        return;
    // The sound's callbacks (a generated or movie clip's reader, on the mixer's stream thread) find
    // no clip from now on, and none still in progress uses it once this returns: the clip may go
    // before the sound is destroyed at a later update.
    if (instance->m_Sound != nullptr && instance->m_LoadState == SoundHandle::kLoaded)
        FMOD_ASSERT(instance->m_Sound->setUserData(nullptr));
    Unlist(instance);
    m_Disposal.push_back(instance);
    instance->m_Disposed = true;
}

void SoundManager::Destroy(SoundHandle::Instance* instance)
{
    Unlist(instance);
    for (SoundChannelInstance* voice : instance->m_PendingChannels)
        delete voice;
    instance->m_PendingChannels.clear();
    SoundHandle::SharedData* shared = instance->m_Shared;
    // Surviving handles read as empty from this moment. They still hold the shared block, and the
    // last of them deletes it.
    shared->instance = nullptr;
    if (shared->count.fetch_sub(1) == 1)
        delete shared;
    // Releasing a container frees its sub-sounds too, so m_Sound is released only when there is no
    // container.
    if (instance->m_FSB != nullptr)
        FMOD_ASSERT(instance->m_FSB->release());
    else if (instance->m_Sound != nullptr)
        FMOD_ASSERT(instance->m_Sound->release());
    delete instance;
}

// Sounds still opening need further updates before they can be destroyed. The wait ends after 1000
// passes of 10 ms sleep, about ten seconds, so a load that never finishes cannot block forever.
void SoundManager::FlushDisposedSounds()
{
    for (int pass = 0; pass < 1000 && !m_Disposal.empty(); ++pass)
    {
        Update();
        m_System->update();
        if (!m_Disposal.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
