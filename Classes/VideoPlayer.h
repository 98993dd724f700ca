#pragma once
// The shell's video player over the platform's asset player: it loads a movie in the background,
// reports readiness, the end and errors to its delegate, and plays either into a view
// (VideoPlayerView) or into a texture read frame by frame through an asset reader, which reads
// ahead only as far as the player's clock.
//
//   player->delegate = this;                // told OnPlayerReady, then play:
//   player->LoadVideo("file:///movies/intro.mkv");
//   ... OnPlayerReady() { player->PlayToTexture(); }
//   intptr_t texture = player->CurFrameTexture();   // each frame
//
// Errors are printed as "[<category>]Error: <text>\n" ("prepareAsset", "prepareReader") and end in
// OnPlayerError. Everything but the background key loading runs on the main thread.

#include "Classes/CVTextureCache.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/UIKit/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
    virtual void OnPlayerError(const MediaErrorPtr& error) = 0;
};

class VideoPlayerView;

class VideoPlayer : public std::enable_shared_from_this<VideoPlayer>
{
public:
    // Not owned: the delegate unloads the player before it goes.
    VideoPlayerDelegate* delegate = nullptr;

    static std::shared_ptr<VideoPlayer> Create();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // File URLs only.
    static bool CanPlayToTexture(const std::string& url);
    // Whether the video's aspect ratio matches the screen's, so that filling the screen crops nothing.
    static bool CheckScalingModeAspectFill(MediaSize videoSize, MediaSize screenSize);

    // Starts loading "tracks" and "playable"; false when no asset can be made for the URL.
    bool LoadVideo(const std::string& url);
    void PrepareAsset(const std::shared_ptr<URLAsset>& asset, const std::vector<std::string>& keys);

    bool PlayToView(VideoPlayerView* view);
    bool PlayToTexture();
    bool PlayVideoPlayer();
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    // The player seeks to the seconds (to the millisecond).
    void SeekTo(float seconds);
    void SeekToTimestamp(const MediaTime& time);
    // The texture of the frame at the player's time (GL name), 0 without one.
    intptr_t CurFrameTexture();
    bool SetAudioVolume(float volume);
    bool PrepareReader();

    bool ReadyToPlay() const { return m_PlayerReady; }
    MediaSize VideoSize() const { return m_VideoSize; }
    MediaTime Duration() const { return m_Duration; }
    float DurationSeconds() const;
    const std::shared_ptr<Player>& GetPlayer() const { return m_Player; }

    void ReportError(const MediaErrorPtr& error, const char* category);
    void ReportErrorWithString(const char* message, const char* category);

    void CleanupCVTextureCache();
    void CleanupAssetReader();
    void CleanupPlayer();
    void UnloadPlayer();

    void PlayerItemDidReachEnd();
    static void AudioRouteChanged();
    // Whether a route change waits to be handled by the next texture query.
    static bool AudioRouteChangePending();

private:
    VideoPlayer() = default;
    bool PlayWithPrepareBlock(const std::function<bool()>& prepare);
    void ItemStatusChanged(int status);
    void CurrentItemChanged(const std::shared_ptr<PlayerItem>& item);

    std::shared_ptr<PlayerItem> m_PlayerItem;
    std::shared_ptr<Player> m_Player;
    std::shared_ptr<AssetReader> m_Reader;
    std::shared_ptr<AssetReaderTrackOutput> m_VideoOut;
    std::shared_ptr<SampleBuffer> m_CMSampleBuffer;
    CMVideoSampling m_VideoSampling;
    MediaTime m_Duration, m_CurTime, m_CurFrameTimestamp, m_LastFrameTimestamp;
    MediaSize m_VideoSize;
    bool m_PlayerReady = false, m_AssetReady = false, m_ItemReady = false;
    int m_StatusObserver = 0;
    int m_ItemObserver = 0;
    // Key loads still on their way: a player unloaded meanwhile ignores them.
    unsigned m_LoadGeneration = 0;
};

// A view whose layer shows a player's picture; it lets go of the player when it goes.
class VideoPlayerView : public View
{
public:
    explicit VideoPlayerView(const Rect& frame) : View(frame) {}
    ~VideoPlayerView() override;
    std::shared_ptr<Player> GetPlayer();
    void SetPlayer(const std::shared_ptr<Player>& player);

protected:
    Layer* CreateLayer() override { return new PlayerLayer(); }
};
