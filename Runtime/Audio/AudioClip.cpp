/*
 * Turns a clip's settings and data source into a mixer sound and feeds that sound while it plays.
 * LoadSound drops the old handle and takes a new one from CreateSoundHandle, which picks a
 * download, a movie's queue, a script's reader or the stored resource. A preloading clip can go
 * another way: its instance is created on the loading thread and waits in m_WaitingInstance until
 * PostLoad integrates it. The mixer then calls back into static functions, which find their clip
 * through FromSound or read a download through a cursor. PrepareForDestroy has to run before the
 * destructor, because it is what gives the download back.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/FMODErrors.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

ORVEX_IMPLEMENT_CLASS(SampleClip, SampleClip, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AudioClip, AudioClip, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(AudioClip)

// What a clip fed at run time (a download, a movie, a script) keeps besides its settings.
struct AudioClip::LegacyData
{
    int soundType = 0;
    int soundFormat = 0;
    // Bytes a movie's decoder has delivered and the mixer has not yet taken, oldest first. Touch
    // it under s_QueueMutex.
    std::vector<unsigned char> queue;
    bool generatedByScript = false;
    // Counted per channel, so CreateSoundHandle multiplies it by the channel count to get the
    // sound's size.
    int lengthInSamples = 0;
    bool stream = true;
    // Holds a count taken in InitFromStream and given back in PrepareForDestroy. Null for a movie
    // without a download and for a clip generated by script.
    WWW* download = nullptr;
    // Set for movies as well, even with no download. CreateSoundHandle tests it before
    // generatedByScript, so it wins when both are set.
    bool openedFromDownload = false;
    bool movie = false;
    bool compressed = false;
    int status = 3;
};

namespace AudioClipDetail
{
// One lock for the queues of all clips, since a movie's decoder adds bytes while the mixer's
// callback takes them out. Being recursive, it may be taken again by the thread that holds it.
std::recursive_mutex s_QueueMutex;

// Counts a missing manager as disabled, so once this returns false the callers use
// GetAudioManager() without a null check.
bool AudioDisabled()
{
    AudioManager* audio = GetAudioManagerIfExists();
    return audio == nullptr || audio->IsAudioDisabled();
}

// Unlike AudioDisabled, this is false when there is no manager. ReleaseSound depends on the
// difference: a clip that outlives the manager still lets go of its handle.
bool DisabledInSettings()
{
    AudioManager* audio = GetAudioManagerIfExists();
    return audio != nullptr && audio->GetSettings().m_DisableAudio;
}

// The mixer addresses a file with 32-bit offsets and lengths: a resource beyond them would be read
// from the wrong place, so it is refused.
bool ResourceInRange(const StreamedResource& resource, const char* clipName)
{
    // Each value is bounded before the two are added, so a huge offset cannot wrap round to a
    // small sum. An offset of 0xFFFFFF00 with a size of 0x200 passes both single tests, but their
    // sum, 0x100000100, is over the limit and is refused. The narrowing casts in
    // PostLoadOnLoadingThread rely on this check.
    if (resource.m_Offset <= 0xFFFFFFFFu && resource.m_Size <= 0xFFFFFFFFu &&
        resource.m_Offset + resource.m_Size <= 0xFFFFFFFFu)
        return true;
    ErrorString(FormatString("The sound data of the AudioClip '%s' lies beyond the first 4 GB of its file and is "
                             "not loaded.",
                             clipName));
    return false;
}
} // namespace AudioClipDetail

AudioClip::AudioClip(MemoryLabel label) : SampleClip(label) {}

// Frees what the clip still owns by raw pointer. Deleting the legacy data does not release the
// download in it; PrepareForDestroy has done that by now.
AudioClip::~AudioClip()
{
    delete m_Legacy;
    if (m_WaitingInstance != nullptr)
    {
        // Created on the loading thread but never integrated: nothing else knows of it.
        if (m_WaitingInstance->m_FSB != nullptr)
            m_WaitingInstance->m_FSB->release();
        // Deleted before the instance, because the pointer to it is read from the instance.
        delete m_WaitingInstance->m_Shared;
        delete m_WaitingInstance;
    }
}

// The sound is released before the download, since a sound made from a download reads its bytes
// from there.
void AudioClip::PrepareForDestroy()
{
    ReleaseSound();
    if (m_Legacy != nullptr && m_Legacy->download != nullptr)
    {
        // Undoes the link made in InitFromStream. Others may hold the download too, and it would
        // otherwise keep pointing at a clip that is gone.
        m_Legacy->download->SetAudioClip(nullptr);
        m_Legacy->download->Release();
        m_Legacy->download = nullptr;
    }
    Super::PrepareForDestroy();
}

// Refreshes m_Info from the current settings and returns its address, not a copy. The pointer is
// good while the clip lives, and a later call changes the values behind it.
const SampleClipInfo* AudioClip::Info()
{
    m_Info.compressionFormat = m_CompressionFormat;
    m_Info.lengthSeconds = m_Length;
    m_Info.frequency = m_Frequency;
    m_Info.instanceID = GetInstanceID();
    return &m_Info;
}

// Builds the mode in three steps: the fixed and format flags, how the open may block, then one
// creation flag. The load type used for the last step can differ from m_LoadType, so code that
// needs to know whether the clip really streams should look at the result, as GetSoundFlags does.
FMOD_MODE AudioClip::CalculateFMODMode() const
{
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    FMOD_MODE mode = FMOD_LOOP_NORMAL | FMOD_3D | (hardware ? FMOD_HARDWARE : FMOD_SOFTWARE);
    if (m_IsTrackerFormat)
    {
        // A tracker clip does not get FMOD_NONBLOCKING, even when background loading is set: it
        // logs the error and opens blocking.
        mode |= 0x4000; // accurate time
        if (m_LoadInBackground)
            ErrorString("At present background loading of tracked music files is not supported and will therefore "
                        "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                        "when the scene is initialized.");
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;

    int loadType = m_LoadType;
    // The stored load type is adjusted by channel count. A stereo clip of 0.3 seconds set to
    // stream is kept compressed in memory instead, while one of exactly 0.5 seconds still streams.
    // With three or more channels, a clip set to stay compressed becomes a stream unless its
    // compression format is 0, and a short stream stays a stream.
    if (m_Channels < 3)
    {
        if (loadType == kStreaming && m_Length < 0.5F)
            loadType = kCompressedInMemory;
    }
    else if (loadType == kCompressedInMemory && m_CompressionFormat != 0)
        loadType = kStreaming;
    // At most one creation flag is added. A load type outside the enum adds none.
    if (loadType == kDecompressOnLoad)
        mode |= FMOD_CREATESAMPLE;
    else if (loadType == kCompressedInMemory)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else if (loadType == kStreaming)
        mode |= FMOD_CREATESTREAM;
    return mode;
}

// Asks the computed mode rather than m_LoadType, so the substitutions made there count: a stereo
// clip of 0.3 seconds set to stream yields 0. The tracker case is tested apart, because its mode
// carries the compressed-sample flag and not the stream flag.
std::uint32_t AudioClip::GetSoundFlags() const
{
    const std::uint32_t streamed = SoundHandle::kStreamed;
    if (CalculateFMODMode() & FMOD_CREATESTREAM)
        return streamed;
    return m_IsTrackerFormat && m_LoadType == kCompressedInMemory ? streamed : 0u;
}

int AudioClip::GetLoadState() const
{
    return AudioClipDetail::AudioDisabled() ? SoundHandle::kNone : m_Sound.GetLoadState();
}

// Creates the sound early but does not make it the clip's own: the instance is parked in
// m_WaitingInstance and m_Sound stays as it was. If a condition fails, nothing is parked, and
// PostLoad with bit 2 set then loads nothing. An instance already waiting is kept, since
// overwriting the pointer would lose it.
void AudioClip::PostLoadOnLoadingThread()
{
    if (AudioClipDetail::DisabledInSettings() || !m_PreloadAudioData || m_Resource.m_Source.empty())
        return;
    AudioManager* audio = GetAudioManagerIfExists();
    FMOD::System* system = audio != nullptr ? audio->GetFMODSystem() : nullptr;
    if (system == nullptr || m_WaitingInstance != nullptr || !AudioClipDetail::ResourceInRange(m_Resource, GetName()))
        return;
    CreateFMODSound(system, &m_WaitingInstance, m_Resource.m_Source.c_str(), CalculateFMODMode(), Info(),
                    static_cast<unsigned int>(m_Resource.m_Size), static_cast<unsigned int>(m_Resource.m_Offset),
                    nullptr);
}

// Bit 2 of the mode selects the second half of a threaded load: a waiting instance is integrated,
// and without one there is no sound yet. With the bit clear the whole load happens here through
// LoadSound.
void AudioClip::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode & 2) != 0 && m_WaitingInstance != nullptr)
    {
        SoundHandle::Instance* instance = m_WaitingInstance;
        // Ownership moves to this function. Left set, the pointer would make the destructor free
        // an instance that has been handed over or deleted below.
        m_WaitingInstance = nullptr;
        SoundManager* sounds = AudioClipDetail::AudioDisabled() ? nullptr : GetAudioManager().GetSoundManager();
        if (sounds == nullptr)
        {
            // Audio went away meanwhile: the sound has nobody to belong to.
            if (instance->m_FSB != nullptr)
                instance->m_FSB->release();
            delete instance->m_Shared;
            delete instance;
            return;
        }
        const SoundResource resource{m_Resource.m_Source.c_str(), m_Resource.m_Offset, m_Resource.m_Size};
        // CreateFMODSound was given no manager on the loading thread, so the instance gets its
        // manager here, before it is integrated.
        instance->m_Manager = sounds;
        m_Sound = sounds->IntegrateFMODSound(instance, resource, GetSoundFlags(), m_SubsoundIndex,
                                             SoundHandle::kOpeningContainer);
        return;
    }
    if ((mode & 2) == 0)
        LoadSound();
}

// Replaces the clip's sound and returns whether a valid handle came out. False is not always
// final: a download that must be complete yields no handle while it is still arriving, and a later
// call can succeed.
bool AudioClip::LoadSound()
{
    if (AudioClipDetail::AudioDisabled())
        return false;
    ReleaseSound();
    m_Sound = CreateSoundHandle();
    if (!m_Sound.IsValid())
        return false;
    if (m_Legacy != nullptr)
        m_Legacy->status = 0;
    return true;
}

// Leaves the handle alone when the settings disable audio.
void AudioClip::ReleaseSound()
{
    if (!AudioClipDetail::DisabledInSettings())
        m_Sound.Release();
}

// The old handle is dropped first on both routes. LoadSound serves as the fallback too, when a
// persistent clip cannot be read again.
void AudioClip::ReloadFromDisk()
{
    ReleaseSound();
    PersistentManager* persistent = IsPersistent() ? GetPersistentManager() : nullptr;
    if (persistent != nullptr && persistent->ReloadFromDisk(*this))
        return;
    LoadSound();
}

// Assigns m_Sound itself instead of returning a handle, and leaves it unchanged on each early
// return. A clip that does not preload needs SetDataLoadRequested(true) before LoadSound, or it
// stops at the first test.
void AudioClip::LoadFromResource()
{
    if (AudioClipDetail::AudioDisabled() || (!m_PreloadAudioData && !m_DataLoadRequested))
        return;
    if (m_Resource.m_Source.empty() || !AudioClipDetail::ResourceInRange(m_Resource, GetName()))
        return;
    const SoundResource resource{m_Resource.m_Source.c_str(), m_Resource.m_Offset, m_Resource.m_Size};
    m_Sound = GetAudioManager().GetSoundManager()->GetHandle(resource, m_SubsoundIndex, CalculateFMODMode(),
                                                             GetSoundFlags(), Info(), false);
}

// Picks the source in a fixed order: download or movie, then script, then resource. The script and
// resource branches write m_Sound and return it, while a new download or movie sound is only
// returned, so the caller has to store the result, as LoadSound does.
SoundHandle AudioClip::CreateSoundHandle()
{
    if (AudioClipDetail::AudioDisabled())
        return SoundHandle();
    if (m_Legacy != nullptr && m_Legacy->openedFromDownload)
    {
        WWW* download = m_Legacy->download;
        if (download == nullptr)
        {
            if (!m_Legacy->movie)
                return m_Sound;
            // A movie's sound reads the queue its decoder fills.
            FMOD::Sound* sound = GetAudioManager().CreateMovieSound();
            return sound != nullptr
                       ? GetAudioManager().GetSoundManager()->GetHandleFromFMODSound(sound, GetSoundFlags(), Info())
                       : SoundHandle();
        }
        // A download plays once it is complete, or while it arrives when it was asked to stream.
        if (!m_Legacy->stream && download->GetProgress() < 1.0F)
            return SoundHandle();
        // Reached at any progress when streaming, otherwise at full progress. At 0.4, a streaming
        // clip gets its sound now and a non-streaming one has already left with an empty handle.
        AudioManager& audio = GetAudioManager();
        FMOD::Sound* sound = audio.CreateStreamSound(download, FMOD_SOUND_TYPE(m_Legacy->soundType),
                                                     FMOD_SOUND_FORMAT(m_Legacy->soundFormat), m_Frequency, m_Channels,
                                                     m_Legacy->stream, m_Legacy->compressed);
        return audio.GetSoundManager()->GetHandleFromFMODSound(sound, GetSoundFlags(), Info());
    }
    if (m_Legacy != nullptr && m_Legacy->generatedByScript)
    {
        const FMOD_MODE mode = m_Legacy->stream ? 0x4D2 : 0x552;
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = 136;
        const int channels = std::max(m_Channels, 1);
        // A size in bytes at 4 bytes per float sample: 2 channels of 44100 samples give 352800. A
        // channel count below 1 is taken as 1 and a negative length as 0, so neither turns into a
        // huge unsigned value.
        exinfo.length = unsigned(channels) * unsigned(std::max(m_Legacy->lengthInSamples, 0)) * 4u;
        exinfo.numchannels = channels;
        exinfo.defaultfrequency = m_Frequency;
        exinfo.format = FMOD_SOUND_FORMAT(m_Legacy->soundFormat);
        exinfo.suggestedsoundtype = FMOD_SOUND_TYPE(m_Legacy->soundType);
        // The mixer hands these callbacks the sound and not the clip; they get back to the clip
        // through FromSound.
        exinfo.pcmreadcallback = reinterpret_cast<void*>(&AudioClip::ScriptPCMReadCallback);
        exinfo.pcmsetposcallback = reinterpret_cast<void*>(&AudioClip::ScriptPCMSetPositionCallback);
        FMOD_ASSERT(
            GetAudioManager().GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, Info()));
        return m_Sound;
    }
    LoadFromResource();
    return m_Sound;
}

// Records the settings without creating a sound; that happens at the next LoadSound or
// CreateSoundHandle, which also read m_Channels and m_Frequency. The format has to stay float,
// because ScriptPCMReadCallback copies 4-byte floats into the mixer's block.
void AudioClip::SetGeneratedByScript(int lengthSamples, bool stream)
{
    if (m_Legacy == nullptr)
        m_Legacy = new LegacyData();
    m_Legacy->generatedByScript = true;
    m_Legacy->lengthInSamples = lengthSamples;
    m_Legacy->stream = stream;
    m_Legacy->soundFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
    m_Legacy->soundType = FMOD_SOUND_TYPE_USER;
}

// True means the source was accepted, not that a sound exists: the result of LoadSound is ignored,
// so a non-streaming download at 0.2 returns true with no sound yet. The refusals come before
// Retain, so they leave no count to give back and openedFromDownload is not set by them.
bool AudioClip::InitFromStream(WWW* download, bool movie, bool stream, bool compressed, FMOD_SOUND_TYPE soundType)
{
    if (m_Legacy == nullptr)
        m_Legacy = new LegacyData();
    if (download != nullptr)
    {
        FMOD_SOUND_TYPE type = soundType;
        if (type == FMOD_SOUND_TYPE_UNKNOWN)
            type = GuessSoundTypeFromURL(download->GetUrl());
        if (type == FMOD_SOUND_TYPE_UNKNOWN)
        {
            ErrorString(FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.",
                                     download->GetUrl()));
            return false;
        }
        const bool tracker = type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M ||
                             type == FMOD_SOUND_TYPE_XM;
        if (stream && tracker)
        {
            ErrorString("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                        "before they can play.");
            return false;
        }
        // Refused whether or not streaming was asked for, and also when the caller named the type.
        if (type == FMOD_SOUND_TYPE_OGGVORBIS)
        {
            ErrorString(FormatString("Streaming of '%s' on this platform is not supported", download->GetUrl()));
            return false;
        }
        // The count keeps the download alive while the clip points at it. All the fields below are
        // filled before LoadSound, because CreateSoundHandle reads them.
        download->Retain();
        download->SetAudioClip(this);
        m_Legacy->download = download;
        m_Legacy->soundType = type;
        m_Legacy->openedFromDownload = true;
        m_Legacy->stream = stream;
        m_Legacy->compressed = compressed;
        {
            std::lock_guard<std::recursive_mutex> lock(AudioClipDetail::s_QueueMutex);
            // Sets room aside so that the first inserts need not reallocate; the queue stays
            // empty.
            m_Legacy->queue.reserve(65536);
        }
        LoadSound();
    }
    m_Legacy->movie = movie;
    if (movie)
    {
        // Both flags have to be set before this LoadSound. With no download and movie still false,
        // CreateSoundHandle would return the present handle and create no movie sound.
        m_Legacy->openedFromDownload = true;
        LoadSound();
    }
    return true;
}

namespace AudioClipDetail
{
// Where the mixer reads a download: its position and the size the download is expected to have.
struct DownloadCursor
{
    // Borrowed: the cursor takes no count of its own, and the clip's count is what keeps the
    // download alive.
    WWW* download;
    unsigned int position;
    // Fixed when the file is opened. It may be an estimate, so the number of bytes that finally
    // arrive can differ.
    unsigned int size;
};
} // namespace AudioClipDetail

// On entry *userdata is the download; on success it is replaced by the new cursor, which is also
// the handle. The mixer passes the handle to the other three callbacks, and DownloadClose deletes
// it.
FMOD_RESULT AudioClip::DownloadOpen(const char*, int, unsigned int* filesize, void** handle, void** userdata)
{
    WWW* download = userdata != nullptr ? static_cast<WWW*>(*userdata) : nullptr;
    if (download == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Size and progress are read under one lock so that both describe the same moment; the
    // estimate below divides one by the other.
    download->LockPartialData();
    const unsigned int received = download->GetPartialSize();
    const float progress = download->GetProgress();
    download->UnlockPartialData();
    if (received == 0)
        return FMOD_ERR_NOTREADY;
    // The whole size, estimated from what arrived and how far along the download is.
    const double estimate = progress > 0.0F ? double(received) / double(progress) : double(received);
    // With 250000 bytes received at progress 0.25 the estimate is 1000000. It is capped first,
    // because converting a double too large for the unsigned type is undefined. The cursor then
    // takes at least the received count, so rounding cannot make the file smaller than what is
    // already there.
    const unsigned int size = estimate < 4294967295.0 ? static_cast<unsigned int>(estimate) : 0xFFFFFFFFu;
    auto* cursor = new AudioClipDetail::DownloadCursor{download, 0, std::max(size, received)};
    *filesize = cursor->size;
    *handle = cursor;
    *userdata = cursor;
    return FMOD_OK;
}

FMOD_RESULT AudioClip::DownloadClose(void* handle, void*)
{
    delete static_cast<AudioClipDetail::DownloadCursor*>(handle);
    return FMOD_OK;
}

// Copies what has arrived from the cursor onward and advances by that much. At position 1000 with
// 1500 bytes received, a request for 1024 copies 500, reports 500 and returns end of file.
// Standing exactly at the received size gives 0 bytes and end of file too.
FMOD_RESULT AudioClip::DownloadRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    auto* cursor = static_cast<AudioClipDetail::DownloadCursor*>(handle);
    if (bytesread != nullptr)
        *bytesread = 0;
    if (cursor == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Held until the copy is done, so the size and the bytes belong together while the download
    // goes on receiving.
    cursor->download->LockPartialData();
    const unsigned int received = cursor->download->GetPartialSize();
    // Has to come before the subtraction below: the values are unsigned, and a position past the
    // received size would wrap to a huge count.
    if (cursor->position > received)
    {
        cursor->download->UnlockPartialData();
        return FMOD_ERR_NOTREADY;
    }
    const unsigned int count = std::min(sizebytes, received - cursor->position);
    if (count > 0)
        std::memcpy(buffer, cursor->download->GetPartialData() + cursor->position, count);
    cursor->download->UnlockPartialData();
    cursor->position += count;
    if (bytesread != nullptr)
        *bytesread = count;
    return count < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

// A seek to exactly the received size is allowed, and a read from there returns no bytes. Both
// limits apply, since the size estimated at opening can turn out lower than what has arrived
// since. A failed seek leaves the position where it was.
FMOD_RESULT AudioClip::DownloadSeek(void* handle, unsigned int pos, void*)
{
    auto* cursor = static_cast<AudioClipDetail::DownloadCursor*>(handle);
    if (cursor == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    cursor->download->LockPartialData();
    const unsigned int received = cursor->download->GetPartialSize();
    cursor->download->UnlockPartialData();
    if (pos > received || pos > cursor->size)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    cursor->position = pos;
    return FMOD_OK;
}

// Returns true when the data was let go or audio is disabled, and false when there was nothing to
// unload or the clip preloads. A second call in a row returns false, because the first clears the
// request. A load in progress brings a warning but is unloaded all the same.
bool AudioClip::UnloadAudioData()
{
    if (AudioClipDetail::AudioDisabled())
        return true;
    if (m_PreloadAudioData)
    {
        ErrorString("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().");
        return false;
    }
    if (!m_DataLoadRequested)
        return false;
    const int state = m_Sound.GetLoadState();
    if (m_Sound.IsValid() && state != SoundHandle::kLoaded && state != SoundHandle::kFailed)
        WarningString("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a "
                      "lot, some scripts may be doing too many dynamic load/unload operations which will negatively "
                      "affect performance.");
    // Cleared so that a later LoadSound does not fetch the resource again until it is requested
    // anew.
    m_DataLoadRequested = false;
    // The instance is reached through the handle, so it is disposed of before the handle is
    // released.
    if (SoundHandle::Instance* instance = m_Sound.GetInstance())
        GetAudioManager().GetSoundManager()->DisposeSound(instance);
    m_Sound.Release();
    return true;
}

// Compares the lower-cased extension with a fixed table. "music/Song.MP3?v=1.ogg" is cut to
// "music/Song.MP3" and gives MPEG; an extension not in the table gives unknown.
FMOD_SOUND_TYPE AudioClip::GuessSoundTypeFromURL(const char* url)
{
    if (url == nullptr)
        return FMOD_SOUND_TYPE_UNKNOWN;
    std::string text(url);
    // The extension of the path: a query or fragment does not belong to it.
    text = text.substr(0, text.find_first_of("?#"));
    const std::size_t dot = text.rfind('.');
    const std::size_t slash = text.rfind('/');
    // A dot before the last slash belongs to a folder or host name: "v1.2/song" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FMOD_SOUND_TYPE_UNKNOWN;
    std::string extension = text.substr(dot + 1);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char outside ASCII can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const struct
    {
        const char* extension;
        FMOD_SOUND_TYPE type;
    } kTypes[] = {
        {"ogg", FMOD_SOUND_TYPE_OGGVORBIS}, {"mp2", FMOD_SOUND_TYPE_MPEG}, {"mp3", FMOD_SOUND_TYPE_MPEG},
        {"wav", FMOD_SOUND_TYPE_WAV},       {"it", FMOD_SOUND_TYPE_IT},    {"xm", FMOD_SOUND_TYPE_XM},
        {"s3m", FMOD_SOUND_TYPE_S3M},       {"mod", FMOD_SOUND_TYPE_MOD},
    };
    for (const auto& entry : kTypes)
        if (extension == entry.extension)
            return entry.type;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

// Ogg Vorbis is recognised by the guess but excluded here, in step with InitFromStream, which
// refuses it.
bool AudioClip::IsURLAudioTypeSupported(const char* url)
{
    const FMOD_SOUND_TYPE type = GuessSoundTypeFromURL(url);
    return type != FMOD_SOUND_TYPE_UNKNOWN && type != FMOD_SOUND_TYPE_OGGVORBIS;
}

// Walks from the mixer's sound to its user data record, to the sound instance, to the clip's
// instance ID, and gives null if a link is missing. The last step looks the object up by ID, and
// the cast gives null if that ID names something other than an AudioClip.
AudioClip* AudioClip::FromSound(FMOD::Sound* sound)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return nullptr;
    auto* record = static_cast<SoundUserData*>(userData);
    // The user data is an untyped pointer; the tag has to match before the owner may be cast to a
    // sound instance.
    if (record->tag != SoundInstanceUserDataTag() || record->owner == nullptr)
        return nullptr;
    auto* instance = static_cast<SoundHandle::Instance*>(record->owner);
    if (instance->m_Clip == nullptr)
        return nullptr;
    return dynamic_cast<AudioClip*>(Object::IDToPointer(instance->m_Clip->instanceID));
}

namespace AudioClipDetail
{
void LogNonLegacy(const char* function)
{
    ErrorString(FormatString("Trying to call %s on non-legacy AudioClip!", function));
}
} // namespace AudioClipDetail

// Fills one block of samples by calling the script's reader. Script trouble does not stop the
// sound: the block becomes silence and the result is still FMOD_OK. End of file is returned when
// no clip is found or it has no legacy data.
FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int datalen)
{
    AudioClip* clip = FromSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_EOF;
    if (clip->m_Legacy == nullptr)
    {
        AudioClipDetail::LogNonLegacy(
            "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)");
        return FMOD_ERR_FILE_EOF;
    }
    // The mixer's stream thread reads streamed clips: it is attached to the script runtime before
    // anything of the scripts (the shared reader array among them) is made or touched.
    ScopedScriptingThreadAttach attach;
    AudioManager* audio = GetAudioManagerIfExists();
    ScriptAudioBuffers* buffers = audio != nullptr && attach.IsAttached() ? audio->GetScriptAudioBuffers() : nullptr;
    const AudioScriptingClasses* classes = GetAudioScriptingClasses();
    bool written = false;
    if (buffers != nullptr && classes != nullptr && classes->invokePCMReaderCallback != nullptr)
    {
        // The array is shared, so the lock is held from fetching it until its samples are copied
        // out; another clip's callback could otherwise overwrite them in between.
        std::lock_guard<std::recursive_mutex> lock(buffers->pcmMutex);
        ScriptingObjectPtr wrapper = attach.IsAttached() ? GetScriptingWrapper(clip) : nullptr;
        ScriptingArrayPtr array = wrapper != nullptr ? buffers->GetPCMArray(int(datalen / 4)) : nullptr;
        if (array != nullptr)
        {
            ScriptingInvocation invocation(classes->invokePCMReaderCallback);
            invocation.target = wrapper;
            invocation.contextInstanceID = clip->GetInstanceID();
            invocation.Arguments().AddArray(array);
            ScriptingExceptionPtr exception = nullptr;
            invocation.Invoke(&exception);
            if (exception == nullptr)
            {
                // The array's length need not match the block. For a block of 4096 bytes, an array
                // of 1000 floats gives 4000 bytes and the last 96 are zeroed; a longer array is
                // cut at 4096.
                const std::size_t bytes =
                    std::min<std::size_t>(datalen, std::size_t(ScriptingArrayLength(array)) * sizeof(float));
                std::memcpy(data, ScriptingArrayElementAddress<float>(array, 0), bytes);
                if (bytes < datalen)
                    std::memset(static_cast<char*>(data) + bytes, 0, datalen - bytes);
                written = true;
            }
        }
    }
    // A reader that threw, or none to ask: the block is silence, never what the buffer held.
    if (!written)
        std::memset(data, 0, datalen);
    return FMOD_OK;
}

// Tells the script where the mixer will read next. Having no handler to call, or one that throws,
// does not fail the seek: the result is FMOD_OK in both cases.
FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD::Sound* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip = FromSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    if (clip->m_Legacy == nullptr)
    {
        AudioClipDetail::LogNonLegacy("static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, "
                                      "unsigned int, FMOD_TIMEUNIT)");
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    const AudioScriptingClasses* classes = GetAudioScriptingClasses();
    if (classes == nullptr || classes->invokePCMSetPositionCallback == nullptr)
        return FMOD_OK;
    // Comes before the wrapper is looked up, because the calling thread may not be attached to the
    // script runtime yet.
    ScopedScriptingThreadAttach attach;
    if (ScriptingObjectPtr wrapper = attach.IsAttached() ? GetScriptingWrapper(clip) : nullptr)
    {
        ScriptingInvocation invocation(classes->invokePCMSetPositionCallback);
        invocation.target = wrapper;
        invocation.contextInstanceID = clip->GetInstanceID();
        invocation.Arguments().AddInt(SInt32(position));
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
    return FMOD_OK;
}

// Hands over a full block or none. While the queue is too short the answer is "not ready" and the
// mixer's buffer is left untouched.
FMOD_RESULT AudioClip::moviepcmread(FMOD::Sound* sound, void* data, unsigned int datalen)
{
    AudioClip* clip = FromSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    if (clip->m_Legacy == nullptr)
    {
        AudioClipDetail::LogNonLegacy("static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)");
        return FMOD_ERR_NOTREADY;
    }
    return clip->GetQueuedAudioData(&data, datalen) ? FMOD_OK : FMOD_ERR_NOTREADY;
}

void AudioClip::QueueAudioData(const void* data, unsigned int size)
{
    if (m_Legacy == nullptr || data == nullptr)
        return;
    // Taken because the mixer may be removing bytes at the same time, and an insert can move the
    // whole buffer.
    std::lock_guard<std::recursive_mutex> lock(AudioClipDetail::s_QueueMutex);
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_Legacy->queue.insert(m_Legacy->queue.end(), bytes, bytes + size);
}

// Takes exactly the requested bytes or nothing. With 3000 queued, a request for 4096 fails and
// keeps all 3000; after 2000 more arrive it succeeds and leaves 904. The buffer argument is a
// pointer to the destination pointer, which is read but not changed.
bool AudioClip::GetQueuedAudioData(void** buffer, unsigned int size)
{
    if (AudioClipDetail::AudioDisabled())
        return false;
    if (m_Legacy == nullptr)
    {
        AudioClipDetail::LogNonLegacy("bool AudioClip::GetQueuedAudioData(void **, unsigned int)");
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(AudioClipDetail::s_QueueMutex);
    std::vector<unsigned char>& queue = m_Legacy->queue;
    if (queue.size() < size)
        return false;
    std::memcpy(*buffer, queue.data(), size);
    // Moves the remaining bytes to the front, so the next unread byte is again at queue.data().
    queue.erase(queue.begin(), queue.begin() + size);
    return true;
}
