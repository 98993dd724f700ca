#pragma once
// The media shapes the shell plays movies through: URL assets whose keys load in the background,
// player items with their status, a player with its clock, an asset reader whose track output
// hands out decoded BGRA frames as sample buffers, and the shared audio session. Decoding is
// FFmpeg's (VideoDecoder.h); file URLs are read from disk and web URLs (http, https) through
// FFmpeg's own network protocols.
//
// Observation follows the platform: an observer of an item's status or a player's current item
// hears the value at once and at each change; a played-out item posts
// kPlayerItemDidPlayToEndTimeNotification with the item as object on the default notification
// centre. Status changes and the end of playback are noticed on the main run loop.
//
//   std::shared_ptr<URLAsset> asset = URLAsset::Create("file:///tmp/clip.mkv");
//   asset->LoadValuesAsynchronously({"tracks", "playable"}, [] { ... });   // on a worker thread
//   std::shared_ptr<Player> player = Player::Create(PlayerItem::Create(asset));
//   player->Play();

#include "Platform/AVFoundation/MediaTime.h"
#include "Platform/AVFoundation/VideoDecoder.h"
#include "Platform/QuartzCore/Layer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PixelBuffer;

extern const char* const kPlayerItemDidPlayToEndTimeNotification;
extern const char* const kAudioSessionRouteChangeNotification;

struct MediaError
{
    int code = 0;
    std::string localizedDescription;
    std::string localizedFailureReason;
};
typedef std::shared_ptr<const MediaError> MediaErrorPtr;

// URLs as the media layer takes them: "file://" URLs and web URLs ("http://", "https://").
bool IsFileURL(const std::string& url);
// The path of a file URL (percent escapes decoded), empty for other URLs.
std::string PathOfFileURL(const std::string& url);
std::string FileURLWithPath(const std::string& path);

struct MediaSize
{
    float width = 0.0F;
    float height = 0.0F;
};

class URLAsset;

class AssetTrack
{
public:
    const std::string& GetMediaType() const { return m_MediaType; } // "vide" or "soun"
    MediaSize GetNaturalSize() const { return m_NaturalSize; }
    int GetTrackID() const { return m_TrackID; }

private:
    friend class URLAsset;
    std::string m_MediaType;
    MediaSize m_NaturalSize;
    int m_TrackID = 0;
};

enum AssetKeyStatus
{
    kAssetKeyUnknown = 0,
    kAssetKeyLoading = 1,
    kAssetKeyLoaded = 2,
    kAssetKeyFailed = 3,
};

class URLAsset : public std::enable_shared_from_this<URLAsset>
{
public:
    // Null when the URL is neither a file URL nor a web URL.
    static std::shared_ptr<URLAsset> Create(const std::string& url);

    const std::string& GetURL() const { return m_URL; }

    // Loads the keys ("tracks", "playable", "duration") on a worker thread, then calls the
    // completion there. Opening the movie is the same for every key.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    // The key's status and, when it failed, the error.
    int StatusOfValue(const std::string& key, MediaErrorPtr* error) const;

    // The loaded values (what a synchronous load finds when nothing was loaded before).
    bool IsPlayable();
    std::vector<std::shared_ptr<AssetTrack>> TracksWithMediaType(const std::string& mediaType);
    MediaTime GetDuration();
    const VideoDecodeLimits& GetLimits() const { return m_Limits; }

    // Opens the movie again for a reader (null with the error when it cannot).
    std::unique_ptr<VideoDecoder> OpenDecoder(std::string& error) const;

private:
    URLAsset() = default;
    void LoadNow();

    std::string m_URL;
    VideoDecodeLimits m_Limits;
    mutable std::mutex m_Mutex;
    bool m_Loaded = false;
    bool m_Loading = false;
    MediaErrorPtr m_Error;
    VideoStreamInfo m_Info;
    std::vector<std::shared_ptr<AssetTrack>> m_Tracks;
};

enum PlayerItemStatus
{
    kPlayerItemStatusUnknown = 0,
    kPlayerItemStatusReadyToPlay = 1,
    kPlayerItemStatusFailed = 2,
};

class Player;

struct AudioMixInputParameters
{
    int trackID = 0;
    float volume = 1.0F;
    MediaTime atTime;
};

class PlayerItem : public std::enable_shared_from_this<PlayerItem>
{
public:
    static std::shared_ptr<PlayerItem> Create(const std::shared_ptr<URLAsset>& asset);

    const std::shared_ptr<URLAsset>& GetAsset() const { return m_Asset; }
    int GetStatus() const { return m_Status; }
    const MediaErrorPtr& GetError() const { return m_Error; }
    // Invalid until the item is ready.
    MediaTime GetDuration() const { return m_Duration; }

    // Called with the status now and at each change; answers an id for RemoveStatusObserver.
    int AddStatusObserver(std::function<void(int status)> observer);
    void RemoveStatusObserver(int id);

    void SetAudioMix(const std::vector<AudioMixInputParameters>& mix) { m_AudioMix = mix; }
    const std::vector<AudioMixInputParameters>& GetAudioMix() const { return m_AudioMix; }

private:
    friend class Player;
    PlayerItem() = default;
    // Decides the status on the main run loop's next turn (once).
    void Prepare();
    void SetStatus(int status);

    std::shared_ptr<URLAsset> m_Asset;
    int m_Status = kPlayerItemStatusUnknown;
    MediaErrorPtr m_Error;
    MediaTime m_Duration;
    bool m_Preparing = false;
    std::vector<std::pair<int, std::function<void(int)>>> m_StatusObservers;
    int m_NextObserver = 1;
    std::vector<AudioMixInputParameters> m_AudioMix;
};

class Player : public std::enable_shared_from_this<Player>
{
public:
    static std::shared_ptr<Player> Create(const std::shared_ptr<PlayerItem>& item);
    ~Player();

    const std::shared_ptr<PlayerItem>& GetCurrentItem() const { return m_Item; }
    void ReplaceCurrentItem(const std::shared_ptr<PlayerItem>& item);
    // Called with the current item now and at each change.
    int AddCurrentItemObserver(std::function<void(const std::shared_ptr<PlayerItem>&)> observer);
    void RemoveCurrentItemObserver(int id);

    void Play() { SetRate(1.0F); }
    void Pause() { SetRate(0.0F); }
    float GetRate() const { return m_Rate; }
    void SetRate(float rate);
    // The item's time on the player's clock, within the item's duration.
    MediaTime GetCurrentTime() const;
    void SeekToTime(const MediaTime& time);

    bool AllowsExternalPlayback() const { return m_ExternalPlayback; }
    void SetAllowsExternalPlayback(bool allows) { m_ExternalPlayback = allows; }

    // The clock players run on (seconds); tests install their own. Null: the steady clock.
    static void SetHostClock(std::function<double()> clock);
    static double HostSeconds();

    // Notices the end of the current item (the main run loop's timer does it while playing).
    void CheckForEnd();

private:
    Player() = default;
    double PositionSeconds() const;

    std::shared_ptr<PlayerItem> m_Item;
    float m_Rate = 0.0F;
    // The position when the rate last changed or the player sought, and the host time then.
    double m_AnchorPosition = 0.0;
    double m_AnchorHost = 0.0;
    bool m_ReachedEnd = false;
    bool m_ExternalPlayback = true;
    int m_EndTimer = 0;
    std::vector<std::pair<int, std::function<void(const std::shared_ptr<PlayerItem>&)>>> m_ItemObservers;
    int m_NextObserver = 1;
};

// A decoded frame with its presentation time stamp.
class SampleBuffer
{
public:
    SampleBuffer(std::shared_ptr<PixelBuffer> image, const MediaTime& presentationTime)
        : m_Image(std::move(image)), m_PresentationTime(presentationTime)
    {
    }
    const std::shared_ptr<PixelBuffer>& GetImageBuffer() const { return m_Image; }
    const MediaTime& GetPresentationTimeStamp() const { return m_PresentationTime; }

private:
    std::shared_ptr<PixelBuffer> m_Image;
    MediaTime m_PresentationTime;
};

class AssetReader;

class AssetReaderTrackOutput
{
public:
    // Output settings of one entry: the pixel format (only 'BGRA' is made).
    static std::shared_ptr<AssetReaderTrackOutput> Create(const std::shared_ptr<AssetTrack>& track,
                                                          uint32_t pixelFormat);
    void SetAlwaysCopiesSampleData(bool copies) { m_CopiesSampleData = copies; }
    bool AlwaysCopiesSampleData() const { return m_CopiesSampleData; }
    // The next frame inside the reader's time range; null at the end (the reader completes) or on a
    // damaged frame (the reader fails).
    std::shared_ptr<SampleBuffer> CopyNextSampleBuffer();

private:
    friend class AssetReader;
    AssetReaderTrackOutput() = default;
    std::shared_ptr<AssetTrack> m_Track;
    uint32_t m_PixelFormat = 0;
    bool m_CopiesSampleData = true;
    AssetReader* m_Reader = nullptr;
};

enum AssetReaderStatus
{
    kAssetReaderStatusUnknown = 0,
    kAssetReaderStatusReading = 1,
    kAssetReaderStatusCompleted = 2,
    kAssetReaderStatusFailed = 3,
    kAssetReaderStatusCancelled = 4,
};

class AssetReader
{
public:
    // A reader for the asset; the error is set (and the reader made all the same) when the movie
    // cannot be opened for reading: it then fails to start.
    static std::shared_ptr<AssetReader> Create(const std::shared_ptr<URLAsset>& asset, MediaErrorPtr& error);
    ~AssetReader();

    void SetTimeRange(const MediaTime& start, const MediaTime& duration);
    // An output of a video track of this reader's asset, in BGRA, before reading started.
    bool CanAddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output) const;
    void AddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output);
    bool StartReading();
    void CancelReading();
    int GetStatus() const { return m_Status; }
    const MediaErrorPtr& GetError() const { return m_Error; }

private:
    friend class AssetReaderTrackOutput;
    AssetReader() = default;
    std::shared_ptr<SampleBuffer> Next();

    std::shared_ptr<URLAsset> m_Asset;
    std::unique_ptr<VideoDecoder> m_Decoder;
    std::string m_OpenError;
    std::shared_ptr<AssetReaderTrackOutput> m_Output;
    MediaTime m_Start = MediaTime::Zero();
    MediaTime m_Duration;
    int m_Status = kAssetReaderStatusUnknown;
    MediaErrorPtr m_Error;
};

// The shared audio session: active or not; its route changes are posted as
// kAudioSessionRouteChangeNotification (by the sound layer, or by tests).
class AudioSession
{
public:
    static AudioSession& Shared();
    bool SetActive(bool active)
    {
        m_Active = active;
        return true;
    }
    bool IsActive() const { return m_Active; }

private:
    bool m_Active = false;
};

// The layer a view shows a player's picture in.
class PlayerLayer : public Layer
{
public:
    const std::shared_ptr<Player>& GetPlayer() const { return m_Player; }
    void SetPlayer(const std::shared_ptr<Player>& player) { m_Player = player; }

private:
    std::shared_ptr<Player> m_Player;
};
