#pragma once
// The owner of every mixer sound audio creates. A sound lives in a SoundHandle::Instance (the
// sound, the container it came from while that is needed, its load state, the voices waiting for
// it); the rest of audio holds SoundHandles, weak counted references that read as empty once the
// sound is disposed. Non-blocking loads advance in Update, which also starts the voices requested
// while their sound was loading and destroys what was disposed once it finished opening.
//
//   SoundHandle handle = manager.GetHandle(resource, -1, FMOD_DEFAULT, 0, &clip, true);
//   if (handle.GetLoadState() == SoundHandle::kLoaded) ...
//
// Main thread only.

#include "Platform/FMOD/fmod.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundUserData.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct SoundResource
{
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool operator==(const SoundResource&) const = default;
};

// What the sound manager reads of the clip a sound belongs to.
struct SampleClipInfo
{
    int compressionFormat = 0;
    float lengthSeconds = 0;
    int frequency = 0;
    int instanceID = 0;
};

class SoundManager;

class SoundHandle
{
public:
    enum LoadState
    {
        kNone = 0,
        kOpeningContainer = 1,
        kOpeningSound = 2,
        kLoaded = 3,
        kFailed = 4,
    };
    enum Flags : std::uint32_t
    {
        kShareable = 1,
        kStreamed = 2,
    };

    struct Instance;
    struct SharedData
    {
        std::atomic<int> count{1};
        Instance* instance = nullptr;
    };

    struct Instance
    {
        SoundUserData m_UserData;
        int m_SubSoundIndex = -1;
        FMOD::Sound* m_FSB = nullptr;
        FMOD::Sound* m_Sound = nullptr;
        int m_LoadState = kNone;
        FMOD_MODE m_Mode = 0;
        const SampleClipInfo* m_Clip = nullptr;
        std::uint32_t m_Flags = 0;
        SoundResource m_Resource;
        std::vector<SoundChannelInstance*> m_PendingChannels;
        bool m_Disposed = false;
        SharedData* m_Shared = nullptr;
        SoundManager* m_Manager = nullptr;

        Instance();
        void UpdateLoadState();
        void ReleaseIfNotReferenced();
    };

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();
    void Release()
    {
        if (m_Shared != nullptr)
            *this = SoundHandle();
    }

    Instance* GetInstance() const { return m_Shared ? m_Shared->instance : nullptr; }
    int GetLoadState() const { return GetInstance() ? GetInstance()->m_LoadState : kNone; }
    bool IsValid() const { return GetInstance() != nullptr; }

private:
    SharedData* m_Shared = nullptr;
};

// Creates the mixer sound of a new instance (state 1 when non-blocking, else 2); a bank-format
// refusal is retried once without the bank hint.
FMOD_RESULT CreateFMODSound(FMOD::System* system, SoundHandle::Instance** out, const char* name, FMOD_MODE mode,
                            const SampleClipInfo* clip, unsigned int length, unsigned int offset,
                            FMOD_CREATESOUNDEXINFO* exinfo);

class SoundManager
{
public:
    explicit SoundManager(FMOD::System* system);
    ~SoundManager();

    SoundHandle GetHandle(const SoundResource& resource, int subSoundIndex, FMOD_MODE mode, std::uint32_t flags,
                          const SampleClipInfo* clip, bool noShare);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const SoundResource& resource, std::uint32_t flags,
                                   int subSoundIndex, int loadState);
    // A handle to a sound made outside the manager (a download's stream): the loaded instance that
    // already plays it, else a new loaded instance of it. Empty for no sound.
    SoundHandle GetHandleFromFMODSound(FMOD::Sound* sound, std::uint32_t flags, const SampleClipInfo* clip);
    // A sound a script generates (user data and its callbacks in the caller's extended info), loaded
    // at once; on failure the handle is emptied and the mixer's result returned.
    FMOD_RESULT CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                    SoundHandle& handle, std::uint32_t flags, const SampleClipInfo* clip);
    // Plays the handle's sound on the voice now when it is loaded, else when it is.
    void PlayWhenLoaded(const SoundHandle& handle, SoundChannelInstance* voice);

    void Update();
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();

    std::size_t LoadingCount() const { return m_Loading.size(); }
    std::size_t LoadedCount() const { return m_Loaded.size(); }
    std::size_t DisposalCount() const { return m_Disposal.size(); }

private:
    friend struct SoundHandle::Instance;
    enum StartResult
    {
        kStarted,
        kDeferred,
        kDropped,
    };
    StartResult StartChannel(SoundHandle::Instance* instance, SoundChannelInstance* voice);
    void Destroy(SoundHandle::Instance* instance);
    void Unlist(SoundHandle::Instance* instance);

    FMOD::System* m_System;
    std::vector<SoundHandle::Instance*> m_Loading;
    std::vector<SoundHandle::Instance*> m_Loaded;
    std::vector<SoundHandle::Instance*> m_Disposal;
};
