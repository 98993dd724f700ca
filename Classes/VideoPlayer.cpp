/*
 * Turns a URL into a playing movie and, when asked, into GL textures that follow the player's
 * clock. LoadVideo loads the asset on a background thread and returns to the main run loop, where
 * PrepareAsset builds the item and player. Two callbacks, one for the current item and one for the
 * item's status, must both have come before playback is allowed. PlayToTexture adds a reader with
 * its own decoder, and CurFrameTexture pulls frames from it until it passes the player's time.
 * UnloadPlayer takes all this down and makes loads still under way stale.
 */
#include "Classes/VideoPlayer.h"

#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <cmath>

namespace VideoPlayerDetail
{
// Set by a change of the audio route; the next texture query handles it (and clears it).
bool s_AudioRouteChanged = false;

// Seeks keep the millisecond: whole seconds would drop what the caller asked for.
constexpr int32_t kSeekTimescale = 1000;
} // namespace VideoPlayerDetail

// Uses new directly because the constructor is private and out of std::make_shared's reach. The
// object must be owned by a shared_ptr, since LoadVideo and PrepareAsset call shared_from_this.
std::shared_ptr<VideoPlayer> VideoPlayer::Create()
{
    std::shared_ptr<VideoPlayer> player(new VideoPlayer());
    player->m_Duration = player->m_CurTime = player->m_CurFrameTimestamp = player->m_LastFrameTimestamp =
        MediaTime::Zero();
    return player;
}

// The item and the player are shared and may outlive this object, so its observers are taken off
// them here. RemoveObserver without a name drops the end-of-item and the route registration
// together; an observer id of 0 means none is registered.
VideoPlayer::~VideoPlayer()
{
    NotificationCenter::Default().RemoveObserver(this);
    if (m_PlayerItem != nullptr && m_StatusObserver != 0)
        m_PlayerItem->RemoveStatusObserver(m_StatusObserver);
    if (m_Player != nullptr && m_ItemObserver != 0)
        m_Player->RemoveCurrentItemObserver(m_ItemObserver);
    ReleaseVideoSampling(&m_VideoSampling);
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return IsFileURL(url);
}

// Equal ratios give a scale of 1 and leave both sides unchanged: 1280x720 on 1920x1080 passes.
// 640x480 on 1136x640 gives about 0.75, so 480 becomes 361 and the test fails. Rounding up
// forgives a scale below 1 by less than a pixel on each side: 0.9995 turns 1280 into 1279.36,
// which rounds back to 1280. Zero heights or a zero screen width answer false before any division.
bool VideoPlayer::CheckScalingModeAspectFill(MediaSize videoSize, MediaSize screenSize)
{
    if (videoSize.height <= 0.0F || screenSize.height <= 0.0F || screenSize.width <= 0.0F)
        return false;
    const float videoRatio = videoSize.width / videoSize.height;
    const float screenRatio = screenSize.width / screenSize.height;
    const float scale = videoRatio / screenRatio;
    return videoSize.width == std::ceil(videoSize.width * scale) &&
           videoSize.height == std::ceil(videoSize.height * scale);
}

bool VideoPlayer::LoadVideo(const std::string& url)
{
    std::shared_ptr<URLAsset> asset = URLAsset::Create(url);
    if (asset == nullptr)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    // A weak reference, so that a slow load does not keep an abandoned player alive. It is locked
    // inside the main-loop block, which also keeps the player's last reference from being dropped
    // on the loading thread.
    std::weak_ptr<VideoPlayer> weak = shared_from_this();
    // UnloadPlayer raises the counter, so a load begun before an unload finds a different number
    // on arrival and is dropped.
    const unsigned generation = m_LoadGeneration;
    asset->LoadValuesAsynchronously(keys, [weak, asset, keys, generation] {
        RunLoop::Main().Perform([weak, asset, keys, generation] {
            std::shared_ptr<VideoPlayer> self = weak.lock();
            if (self != nullptr && self->m_LoadGeneration == generation)
                self->PrepareAsset(asset, keys);
        });
    });
    return true;
}

// Runs on the main thread once the asset's load has ended, so the status and IsPlayable queries
// answer from stored values without opening the movie again. A failure returns before the previous
// item is touched.
void VideoPlayer::PrepareAsset(const std::shared_ptr<URLAsset>& asset, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
    {
        MediaErrorPtr error;
        if (asset->StatusOfValue(key, &error) == kAssetKeyFailed)
        {
            ReportError(error, "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    if (m_PlayerItem != nullptr)
    {
        // The observer comes off while the old item is still held; after the reset there would be
        // nothing left to remove it from. The notification is removed by name so that the route
        // observer, registered once per Player, stays.
        m_PlayerItem->RemoveStatusObserver(m_StatusObserver);
        m_StatusObserver = 0;
        NotificationCenter::Default().RemoveObserver(this, kPlayerItemDidPlayToEndTimeNotification);
        m_PlayerItem.reset();
    }

    m_PlayerItem = PlayerItem::Create(asset);
    std::weak_ptr<VideoPlayer> weak = shared_from_this();
    // AddStatusObserver calls back at once with the current status. A fresh item is still at
    // unknown, which ItemStatusChanged ignores; the real answer comes later from the main run
    // loop.
    m_StatusObserver = m_PlayerItem->AddStatusObserver([weak](int status) {
        if (std::shared_ptr<VideoPlayer> self = weak.lock())
            self->ItemStatusChanged(status);
    });
    // Used for its address alone, to tell this item's end from that of other items, whose
    // notifications carry the same name.
    const PlayerItem* item = m_PlayerItem.get();
    NotificationCenter::Default().AddObserver(this, kPlayerItemDidPlayToEndTimeNotification,
                                              [weak, item](const Notification& notification) {
                                                  std::shared_ptr<VideoPlayer> self = weak.lock();
                                                  if (self != nullptr && notification.object == item)
                                                      self->PlayerItemDidReachEnd();
                                              });

    // Later loads reuse the Player and its observers, so a view already showing it need not be
    // given another one.
    if (m_Player == nullptr)
    {
        m_Player = Player::Create(m_PlayerItem);
        // The observer is called during registration with the item just given to Create, which
        // sets m_ItemReady before the item's status can turn to ready.
        m_ItemObserver = m_Player->AddCurrentItemObserver([weak](const std::shared_ptr<PlayerItem>& current) {
            if (std::shared_ptr<VideoPlayer> self = weak.lock())
                self->CurrentItemChanged(current);
        });
        m_Player->SetAllowsExternalPlayback(false);
        AudioSession::Shared().SetActive(true);
        NotificationCenter::Default().AddObserver(this, kAudioSessionRouteChangeNotification,
                                                  [](const Notification&) { VideoPlayer::AudioRouteChanged(); });
    }
    // A Player created above already has the new item and is just set to the start. A reused one
    // gets the item here, which also puts its position at zero and calls CurrentItemChanged.
    if (m_Player->GetCurrentItem() != m_PlayerItem)
        m_Player->ReplaceCurrentItem(m_PlayerItem);
    else
        m_Player->SeekToTime(MediaTime::Zero());
}

// One half of the readiness handshake; ItemStatusChanged is the other. Whichever half completes
// the pair sets m_PlayerReady and tells the delegate. On a first load this half comes first and
// the status half reports.
void VideoPlayer::CurrentItemChanged(const std::shared_ptr<PlayerItem>& item)
{
    if (item == nullptr)
        return;
    m_ItemReady = true;
    if (m_AssetReady)
    {
        m_PlayerReady = true;
        if (delegate != nullptr)
            delegate->OnPlayerReady();
    }
}

void VideoPlayer::ItemStatusChanged(int status)
{
    if (status == kPlayerItemStatusReadyToPlay)
    {
        std::vector<std::shared_ptr<AssetTrack>> tracks = m_PlayerItem->GetAsset()->TracksWithMediaType("vide");
        if (!tracks.empty())
            m_VideoSize = tracks[0]->GetNaturalSize();
        // Size and duration are stored before OnPlayerReady is called, so the delegate can read
        // them, or start playing, from inside that callback.
        m_Duration = m_PlayerItem->GetDuration();
        m_AssetReady = true;
        if (m_ItemReady)
        {
            m_PlayerReady = true;
            if (delegate != nullptr)
                delegate->OnPlayerReady();
        }
    }
    else if (status == kPlayerItemStatusFailed)
        ReportError(m_PlayerItem->GetError(), "prepareAsset");
}

// The common gate of the three play calls: prepare runs once the player is ready, and if it
// returns false the clock does not start. An empty function skips that step. Both frame timestamps
// go to zero together, so the next texture query reads from the new reader.
bool VideoPlayer::PlayWithPrepareBlock(const std::function<bool()>& prepare)
{
    if (!m_PlayerReady)
        return false;
    if (prepare && !prepare())
        return false;
    m_CurFrameTimestamp = m_LastFrameTimestamp = MediaTime::Zero();
    m_Player->Play();
    return true;
}

bool VideoPlayer::PlayToView(VideoPlayerView* view)
{
    return PlayWithPrepareBlock([this, view] {
        view->SetPlayer(m_Player);
        return true;
    });
}

bool VideoPlayer::PlayToTexture()
{
    return PlayWithPrepareBlock([this] { return PrepareReader(); });
}

bool VideoPlayer::PlayVideoPlayer()
{
    return PlayWithPrepareBlock(nullptr);
}

bool VideoPlayer::IsPlaying() const
{
    // Readiness is tested first because m_Player is null until a load has prepared an item.
    return m_PlayerReady && m_Player->GetRate() != 0.0F;
}

void VideoPlayer::Pause()
{
    if (m_PlayerReady && m_Player->GetRate() != 0.0F)
        m_Player->Pause();
}

void VideoPlayer::Resume()
{
    if (m_PlayerReady && m_Player->GetRate() == 0.0F)
        m_Player->Play();
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(MediaTime::Zero());
}

void VideoPlayer::SeekTo(float seconds)
{
    SeekToTimestamp(MediaTime::MakeWithSeconds(double(seconds), VideoPlayerDetail::kSeekTimescale));
}

// Moves the clock, not the reader, which keeps its place. After a seek from 0 to 2.7 s, the next
// texture query decodes and drops frames until one is later than 2.7 s. Setting both timestamps to
// the same value marks that no new frame has been read yet.
void VideoPlayer::SeekToTimestamp(const MediaTime& time)
{
    if (m_Player != nullptr)
        m_Player->SeekToTime(time);
    m_CurFrameTimestamp = m_LastFrameTimestamp = time;
}

intptr_t VideoPlayer::CurFrameTexture()
{
    if (m_Reader == nullptr)
        return 0;
    // Fetched up front as the answer for calls that find nothing newer; it is 0 once the sampling
    // has been released.
    const intptr_t texture = LastVideoSamplingTexture(&m_VideoSampling);
    const MediaTime now = m_Player->GetCurrentTime();
    // A change of route pauses the player; playback resumes once, and the change is handled.
    if (VideoPlayerDetail::s_AudioRouteChanged)
    {
        if (m_Player->GetRate() == 0.0F)
            m_Player->SetRate(1.0F);
        VideoPlayerDetail::s_AudioRouteChanged = false;
    }
    if (now == m_CurTime || m_Reader->GetStatus() != kAssetReaderStatusReading)
        return texture;

    m_CurTime = now;
    // Reads until a frame lies past the clock. With frames at 0, 0.1, 0.2 and 0.3 s and the clock
    // at 0.25, it stops at 0.3 and samples that one; the earlier ones are dropped. Until the clock
    // reaches 0.3, further calls read nothing.
    while (m_Reader->GetStatus() == kAssetReaderStatusReading && !(m_CurTime < m_CurFrameTimestamp))
    {
        // Lets go of the old frame before the next is decoded, so that two are not held at once.
        m_CMSampleBuffer.reset();
        m_CMSampleBuffer = m_VideoOut->CopyNextSampleBuffer();
        // Null means that the reader has completed or failed. Its status is then no longer
        // reading, so later queries skip the loop and find no texture.
        if (m_CMSampleBuffer == nullptr)
        {
            CleanupCVTextureCache();
            return 0;
        }
        m_CurFrameTimestamp = m_CMSampleBuffer->GetPresentationTimeStamp();
    }
    // The two timestamps are reset as a pair, so the current one is ahead just when the loop has
    // read a newer frame. This also keeps an empty m_CMSampleBuffer from being sampled.
    if (!(m_LastFrameTimestamp < m_CurFrameTimestamp))
        return texture;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    int width = 0, height = 0;
    const intptr_t sampled = SampleVideoFrame(&m_VideoSampling, m_CMSampleBuffer, &width, &height);
    m_VideoSize = MediaSize{float(width), float(height)};
    return sampled;
}

bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    // One entry for each audio track, with the volume applying from time zero. A movie without
    // audio gets an empty mix and the call still returns true.
    std::vector<AudioMixInputParameters> mix;
    for (const std::shared_ptr<AssetTrack>& track : m_PlayerItem->GetAsset()->TracksWithMediaType("soun"))
        mix.push_back(AudioMixInputParameters{track->GetTrackID(), volume, MediaTime::Zero()});
    m_PlayerItem->SetAudioMix(mix);
    return true;
}

// A reader starts once and runs forward, so each PlayToTexture needs a new one. The old reader
// goes before the URL check, so after a refusal for a web movie CurFrameTexture answers 0.
bool VideoPlayer::PrepareReader()
{
    if (!m_PlayerReady)
        return false;
    CleanupAssetReader();
    const std::shared_ptr<URLAsset>& asset = m_PlayerItem->GetAsset();
    if (!IsFileURL(asset->GetURL()))
    {
        ReportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    MediaErrorPtr error;
    m_Reader = AssetReader::Create(asset, error);
    if (error != nullptr)
        ReportError(error, "prepareReader");
    m_Reader->SetTimeRange(MediaTime::Zero(), m_Duration);
    std::vector<std::shared_ptr<AssetTrack>> tracks = asset->TracksWithMediaType("vide");
    // Without a video track the output is null, which CanAddOutput refuses below.
    m_VideoOut = tracks.empty() ? nullptr : AssetReaderTrackOutput::Create(tracks[0], kCVPixelFormatType_32BGRA);
    if (m_VideoOut != nullptr)
        m_VideoOut->SetAlwaysCopiesSampleData(false);
    if (!m_Reader->CanAddOutput(m_VideoOut))
    {
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    m_Reader->AddOutput(m_VideoOut);
    if (!m_Reader->StartReading())
    {
        ReportError(m_Reader->GetError(), "prepareReader");
        return false;
    }
    // Drops the texture of an earlier playback and makes a new cache, which needs a current GL
    // context.
    CleanupCVTextureCache();
    InitVideoSampling(&m_VideoSampling);
    return true;
}

float VideoPlayer::DurationSeconds() const
{
    return m_Duration.IsValid() ? float(m_Duration.Seconds()) : 0.0F;
}

void VideoPlayer::ReportError(const MediaErrorPtr& error, const char* category)
{
    PrintConsole("[%s]Error: %s\n", category, error != nullptr ? error->localizedDescription.c_str() : "");
    PrintConsole("%s\n", error != nullptr ? error->localizedFailureReason.c_str() : "");
    if (delegate != nullptr)
        delegate->OnPlayerError(error);
}

// For failures that have no MediaError behind them: the text goes to the console and the delegate
// receives a null error, which it must be ready for.
void VideoPlayer::ReportErrorWithString(const char* message, const char* category)
{
    PrintConsole("[%s]Error: %s\n", category, message);
    if (delegate != nullptr)
        delegate->OnPlayerError(nullptr);
}

void VideoPlayer::CleanupCVTextureCache()
{
    m_CMSampleBuffer.reset();
    ReleaseVideoSampling(&m_VideoSampling);
}

// Cancelling also frees the reader's decoder. The output's plain pointer back to the reader is
// cleared by the reader's destructor.
void VideoPlayer::CleanupAssetReader()
{
    if (m_Reader != nullptr)
        m_Reader->CancelReading();
    m_Reader.reset();
    m_VideoOut.reset();
}

// Observers come off before the player and the item are released, so that pausing and releasing
// call nothing back into this object. The ids return to 0, which the destructor reads as nothing
// left to remove.
void VideoPlayer::CleanupPlayer()
{
    if (m_Player != nullptr)
    {
        NotificationCenter::Default().RemoveObserver(this, kAudioSessionRouteChangeNotification);
        if (m_PlayerItem != nullptr && m_StatusObserver != 0)
            m_PlayerItem->RemoveStatusObserver(m_StatusObserver);
        m_StatusObserver = 0;
        m_Player->RemoveCurrentItemObserver(m_ItemObserver);
        m_ItemObserver = 0;
        m_Player->Pause();
        m_Player.reset();
    }
    if (m_PlayerItem != nullptr)
    {
        NotificationCenter::Default().RemoveObserver(this, kPlayerItemDidPlayToEndTimeNotification);
        m_PlayerItem.reset();
    }
}

// Returns the object to its state after Create, apart from the delegate and the load counter, so
// it can load again. The texture and the reader go first, then the player.
void VideoPlayer::UnloadPlayer()
{
    CleanupCVTextureCache();
    CleanupAssetReader();
    CleanupPlayer();
    ++m_LoadGeneration;
    m_VideoSize = MediaSize();
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = MediaTime::Zero();
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}

void VideoPlayer::PlayerItemDidReachEnd()
{
    if (delegate != nullptr)
        delegate->OnPlayerDidFinishPlayingVideo();
}

// The flag is shared by all players: several observers hearing one change set it once, and the
// first texture query from a player with a reader clears it.
void VideoPlayer::AudioRouteChanged()
{
    VideoPlayerDetail::s_AudioRouteChanged = true;
}

bool VideoPlayer::AudioRouteChangePending()
{
    return VideoPlayerDetail::s_AudioRouteChanged;
}

// Detaches the player here, while the View base and its layer still exist. The casts in GetPlayer
// and SetPlayer rely on CreateLayer making a PlayerLayer.
VideoPlayerView::~VideoPlayerView()
{
    SetPlayer(nullptr);
}

std::shared_ptr<Player> VideoPlayerView::GetPlayer()
{
    return static_cast<PlayerLayer&>(GetLayer()).GetPlayer();
}

void VideoPlayerView::SetPlayer(const std::shared_ptr<Player>& player)
{
    static_cast<PlayerLayer&>(GetLayer()).SetPlayer(player);
}
