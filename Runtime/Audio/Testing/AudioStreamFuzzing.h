#pragma once
// One input of the download-clip fuzz target: bytes arriving as a download that a clip plays
// (AudioClip::InitFromStream), as far as they have arrived, with a total the server may have
// overstated, streamed or read whole. The input is
//   [flags][share][claim][the file's bytes]
// flags: bit 0 stream, bit 1 compressed, bits 2-4 the sound type asked for (0: from the URL),
// bits 6-7 the URL's extension (.wav, .mp3, .aiff, none); share: how much of the file has arrived
// when the clip first loads, in 255ths; claim: the download's total is the file's size times
// 1 + claim (a length header may lie). The clip loads at the share, then again once everything
// arrived, and is mixed. The fuzz target and the audio tests (which replay the seeds) run inputs
// through RunAudioStreamFuzzInput, on the manager of the stored-clip inputs.

#include "Runtime/Audio/Testing/AudioClipFuzzing.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace AudioStreamFuzzingDetail
{
// A download whose bytes arrive when the target says so, with the total it claims.
class FuzzDownload : public WWW
{
public:
    FuzzDownload(const std::uint8_t* data, std::size_t size, double claimed, std::string url)
        : WWW(WWWBundleRequest()), m_All(data, data + size), m_Claimed(claimed), m_Url(std::move(url))
    {
    }
    void Arrive(std::size_t count) { m_Received = std::min(m_All.size(), count); }

    const UInt8* GetData() override { return m_All.data(); }
    const UInt8* GetPartialData() override { return GetData(); }
    UInt32 GetSize() override { return UInt32(m_Received); }
    UInt32 GetPartialSize() override { return UInt32(m_Received); }
    double GetETA() override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    bool Cancel() override { return false; }
    float GetProgress() override
    {
        if (m_Received == m_All.size())
            return 1.0F;
        return float(double(m_Received) / m_Claimed);
    }
    float GetUploadProgress() override { return 1.0F; }
    const char* GetUrl() override { return m_Url.c_str(); }
    bool IsDownloadComplete() override { return m_Received == m_All.size(); }
    void BlockUntilDone() override {}
    int GetType() override { return 1; }
    bool IsDownloadingDone() override { return IsDownloadComplete(); }

private:
    std::vector<UInt8> m_All;
    double m_Claimed;
    std::string m_Url;
    std::size_t m_Received = 0;
};

inline void PlayClip(AudioManager& audio, AudioClip& clip)
{
    if (SoundManager* sounds = audio.GetSoundManager())
        sounds->Update();
    if (FMOD::System* system = audio.GetFMODSystem())
    {
        FMOD::Channel* channel = nullptr;
        if (SoundHandle::Instance* instance = clip.GetSoundHandle().GetInstance())
            if (instance->m_Sound != nullptr &&
                system->playSound(FMOD_CHANNEL_FREE, instance->m_Sound, false, &channel) == FMOD_OK)
                system->mixBlocks(2);
        system->update();
    }
}
} // namespace AudioStreamFuzzingDetail

// Answers the load state the clip reached once everything arrived (kNone when it was refused).
inline int RunAudioStreamFuzzInput(const std::uint8_t* data, std::size_t size, const std::string& dataFolder)
{
    using namespace AudioStreamFuzzingDetail;
    AudioManager& audio = AudioClipFuzzManager(dataFolder);
    if (size < 3)
        return SoundHandle::kNone;
    static const FMOD_SOUND_TYPE kTypes[8] = {FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_TYPE_WAV,  FMOD_SOUND_TYPE_MPEG,
                                              FMOD_SOUND_TYPE_RAW,     FMOD_SOUND_TYPE_FLAC, FMOD_SOUND_TYPE_OPUS,
                                              FMOD_SOUND_TYPE_XM,      FMOD_SOUND_TYPE_USER};
    static const char* const kUrls[4] = {"http://127.0.0.1/a.wav", "http://127.0.0.1/a.mp3", "http://127.0.0.1/a.aiff",
                                         "http://127.0.0.1/a"};
    const bool stream = (data[0] & 1) != 0;
    const bool compressed = (data[0] & 2) != 0;
    const FMOD_SOUND_TYPE type = kTypes[(data[0] >> 2) & 7];
    const std::size_t fileSize = size - 3;
    const double claimed = double(fileSize == 0 ? 1 : fileSize) * (1.0 + double(data[2]));
    auto* download = new FuzzDownload(data + 3, fileSize, claimed, kUrls[data[0] >> 6]);
    download->Arrive(fileSize * data[1] / 255);

    int state = SoundHandle::kNone;
    auto* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip->InitFromStream(download, false, stream, compressed, type))
    {
        PlayClip(audio, *clip);
        download->Arrive(fileSize);
        clip->LoadSound();
        PlayClip(audio, *clip);
        state = clip->GetLoadState();
    }
    DestroySingleObject(clip);
    if (SoundManager* sounds = audio.GetSoundManager())
        sounds->FlushDisposedSounds();
    download->Release();
    return state;
}
