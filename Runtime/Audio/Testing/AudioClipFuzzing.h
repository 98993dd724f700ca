#pragma once
// One input of the stored-clip fuzz target: a stored AudioClip and the resource bytes it names,
// loaded as a scene loads a clip, on an audio manager that mixes only when stepped. The input is
//   [clip length: 2 bytes, little-endian][the clip as stored][the resource file's bytes]
// and the resource bytes are the file "clip.resource" of the data folder for the run; a clip that
// names another file finds nothing (names outside the data folder are refused). The fuzz target
// and the audio tests (which replay the seeds) run inputs through RunAudioClipFuzzInput.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The manager of slot 3 the inputs load with, made on first use; the decode limits keep a claim
// beyond them a refusal rather than memory.
inline AudioManager& AudioClipFuzzManager(const std::string& dataFolder)
{
    static AudioManager* s_Manager = nullptr;
    if (s_Manager == nullptr)
    {
        FMOD::DecodeLimits limits;
        limits.maxChannels = 8;
        limits.maxSampleRate = 192000;
        limits.maxSamples = 4u << 20;
        limits.maxSourceBytes = 1u << 20;
        FMOD::SetDecodeLimits(limits);
        FMOD::Testing::FakeDrivers drivers;
        drivers.count = 0;
        FMOD::Testing::SetFakeDrivers(&drivers);
        s_Manager =
            static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemBaseObject, kCreateObjectDefault));
        s_Manager->InitializeDefaults();
        s_Manager->GetRuntime().SetNoSoundOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        s_Manager->GetSettingsForEdit().m_DSPBufferSize = 256;
        s_Manager->PostLoad(kPostLoadFromFile);
    }
    SetManagerInTable(AudioManager::kManagerTableSlot, s_Manager);
    SetAudioDataFolder(dataFolder);
    return *s_Manager;
}

// Answers the load state the clip reached.
inline int RunAudioClipFuzzInput(const std::uint8_t* data, std::size_t size, const std::string& dataFolder)
{
    AudioManager& audio = AudioClipFuzzManager(dataFolder);
    if (size < 2)
        return SoundHandle::kNone;
    const std::size_t clipLength = std::min<std::size_t>(data[0] | (std::size_t(data[1]) << 8), size - 2);
    const std::vector<UInt8> clipBytes(data + 2, data + 2 + clipLength);
    if (FILE* file = std::fopen((dataFolder + "/clip.resource").c_str(), "wb"))
    {
        std::fwrite(data + 2 + clipLength, 1, size - 2 - clipLength, file);
        std::fclose(file);
    }
    auto* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectBytes(*clip, clipBytes);
    clip->CheckConsistency();
    // A scene loads a preloading clip on the loading thread first, then integrates it.
    clip->PostLoadOnLoadingThread();
    clip->PostLoad(kPostLoadFromFile);
    clip->LoadSound();
    if (SoundManager* sounds = audio.GetSoundManager())
        sounds->Update();
    const int state = clip->GetLoadState();
    if (FMOD::System* system = audio.GetFMODSystem())
    {
        FMOD::Channel* channel = nullptr;
        if (SoundHandle::Instance* instance = clip->GetSoundHandle().GetInstance())
            if (instance->m_Sound != nullptr &&
                system->playSound(FMOD_CHANNEL_FREE, instance->m_Sound, false, &channel) == FMOD_OK)
                system->mixBlocks(2);
        system->update();
    }
    DestroySingleObject(clip);
    if (SoundManager* sounds = audio.GetSoundManager())
        sounds->FlushDisposedSounds();
    return state;
}
