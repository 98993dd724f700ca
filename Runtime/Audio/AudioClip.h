#pragma once
// SampleClip and AudioClip: the audio asset. A clip describes its sound's format, where the encoded
// data lies (a streamed resource inside the player data) and how it is to be loaded; it turns those
// settings into a mixer mode, loads its sound at post-load (created on the loading thread when it
// preloads, integrated on the main thread) or on request, and reports the sound's load state.
//
//   if (clip->GetLoadState() == SoundHandle::kLoaded) ...
//
// Main thread only, except PostLoadOnLoadingThread (the loading thread, which only creates the
// sound) and the mixer callbacks (its stream threads).

#include "Platform/FMOD/fmod.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Files/StreamedResource.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"

class WWW;

class SampleClip : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)

    explicit SampleClip(MemoryLabel label) : NamedObject(label) {}
};

class AudioClip : public SampleClip
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    ORVEX_DECLARE_SERIALIZE

    enum LoadType
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };

    explicit AudioClip(MemoryLabel label);
    ~AudioClip() override;

    void PrepareForDestroy() override;
    void PostLoadOnLoadingThread() override;
    void PostLoad(int mode) override;

    // The mixer mode the clip's settings ask for.
    FMOD_MODE CalculateFMODMode() const;
    // 2 (streamed) for a stream or a tracker clip kept compressed, else 0.
    std::uint32_t GetSoundFlags() const;
    // The sound's load state; 0 while audio is disabled.
    int GetLoadState() const;

    bool LoadSound();
    SoundHandle CreateSoundHandle();
    void LoadFromResource();
    void ReleaseSound();
    // Frees data loaded on request; a preloading clip refuses with an error.
    bool UnloadAudioData();
    // After a restart of the mixer: a clip of a file is read again from it (and post-loaded); a
    // clip made at run time loads its sound again.
    void ReloadFromDisk();

    // Makes the clip one fed by a download: the sound type given, or (0) the one the URL names.
    // Types this platform cannot play, or tracker music asked to stream, are refused with an
    // error. The clip holds a count on the download until it is destroyed.
    bool InitFromStream(WWW* download, bool movie, bool stream, bool compressed, FMOD_SOUND_TYPE soundType);

    // Makes the clip one whose samples a script generates: its length in samples per channel, and
    // whether the mixer streams it. The samples come from the script's sample reader.
    void SetGeneratedByScript(int lengthSamples, bool stream);

    // The sound type a URL's extension names (0 when none), and whether this platform plays it.
    static FMOD_SOUND_TYPE GuessSoundTypeFromURL(const char* url);
    static bool IsURLAudioTypeSupported(const char* url);

    // The mixer's callbacks for sounds of clips fed at run time. A clip without the data such a
    // sound needs answers with an error after logging it.
    static FMOD_RESULT ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int datalen);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD::Sound* sound, int subsound, unsigned int position,
                                                    FMOD_TIMEUNIT postype);
    static FMOD_RESULT moviepcmread(FMOD::Sound* sound, void* data, unsigned int datalen);
    bool GetQueuedAudioData(void** buffer, unsigned int size);
    // What a movie's decoder hands a movie clip: bytes of 16-bit samples added to the queue its
    // sound reads (nothing for a clip that is not fed at run time).
    void QueueAudioData(const void* data, unsigned int size);

    // The mixer reads a download's bytes through these, as far as they have arrived: opening
    // before any byte, or reading from beyond them, is "not ready"; a read cut short by them is
    // the end of the file; a seek beyond them fails.
    static FMOD_RESULT DownloadOpen(const char* name, int unicode, unsigned int* filesize, void** handle,
                                    void** userdata);
    static FMOD_RESULT DownloadClose(void* handle, void* userdata);
    static FMOD_RESULT DownloadRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread,
                                    void* userdata);
    static FMOD_RESULT DownloadSeek(void* handle, unsigned int pos, void* userdata);

    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    const StreamedResource& GetResource() const { return m_Resource; }
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }
    void SetDataLoadRequested(bool requested) { m_DataLoadRequested = requested; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    int m_LoadType = kDecompressOnLoad;
    int m_Channels = 0;
    int m_Frequency = 0;
    int m_BitsPerSample = 0;
    float m_Length = 0;
    bool m_IsTrackerFormat = false;
    int m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    int m_CompressionFormat = 0;

private:
    struct LegacyData;
    const SampleClipInfo* Info();
    static AudioClip* FromSound(FMOD::Sound* sound);

    StreamedResource m_Resource;
    SoundHandle m_Sound;
    SampleClipInfo m_Info;
    bool m_DataLoadRequested = false;
    LegacyData* m_Legacy = nullptr;
    SoundHandle::Instance* m_WaitingInstance = nullptr;
};

template<typename TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}
