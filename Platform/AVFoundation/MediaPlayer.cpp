/*
 * Wraps a player and its single item as a movie controller that reports progress through
 * notifications. Create builds the player, PrepareToPlay hooks up the observers once, and
 * ItemStatusChanged turns the item's status into stored properties followed by a chain of main run
 * loop turns. m_PlayWhenReady carries the wish to play across those turns, and the last one reads
 * it to start the player. Play, Pause and Stop change both that flag and the player, so they work
 * before and after the item is ready.
 */
#include "Platform/AVFoundation/MediaPlayer.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/View.h"

const char* const kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const kMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
const char* const kMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
const char* const kMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";

std::shared_ptr<MoviePlayerController> MoviePlayerController::Create(const std::string& url)
{
    std::shared_ptr<URLAsset> asset = URLAsset::Create(url);
    if (asset == nullptr)
        return nullptr;
    // A file is opened at once (a missing or foreign file makes no player); a stream when it plays.
    if (IsFileURL(url) && !asset->IsPlayable())
        return nullptr;
    std::shared_ptr<MoviePlayerController> controller(new MoviePlayerController());
    controller->m_URL = url;
    controller->m_View.reset(new View(Rect{}));
    controller->m_Player = Player::Create(PlayerItem::Create(asset));
    return controller;
}

MoviePlayerController::~MoviePlayerController()
{
    // The end-of-movie handler captures a raw this, so it has to be gone before the object is.
    NotificationCenter::Default().RemoveObserver(this);
    if (m_Player != nullptr && m_Player->GetCurrentItem() != nullptr && m_StatusObserver != 0)
        m_Player->GetCurrentItem()->RemoveStatusObserver(m_StatusObserver);
}

// Needs a controller owned by a shared_ptr, because of shared_from_this. Later calls return early
// and leave m_PlayWhenReady alone, so they don't undo a Pause.
void MoviePlayerController::PrepareToPlay()
{
    if (m_Prepared)
        return;
    m_Prepared = true;
    m_PlayWhenReady = true;
    std::weak_ptr<MoviePlayerController> weak = shared_from_this();
    // Kept only to compare addresses: the end notification of another player's item must not
    // finish this movie.
    const PlayerItem* item = m_Player->GetCurrentItem().get();
    NotificationCenter::Default().AddObserver(
        this, kPlayerItemDidPlayToEndTimeNotification, [this, item](const Notification& notification) {
            if (notification.object == item)
                NotificationCenter::Default().Post(kMoviePlayerPlaybackDidFinishNotification, this);
        });
    // A weak pointer, since a strong one held by the controller's own item would keep the
    // controller alive in a cycle.
    m_StatusObserver = m_Player->GetCurrentItem()->AddStatusObserver([weak](int status) {
        if (std::shared_ptr<MoviePlayerController> self = weak.lock())
            self->ItemStatusChanged(status);
    });
}

void MoviePlayerController::ItemStatusChanged(int status)
{
    if (status == kPlayerItemStatusUnknown)
        return;
    std::weak_ptr<MoviePlayerController> weak = shared_from_this();
    if (status == kPlayerItemStatusFailed)
    {
        RunLoop::Main().Perform([weak] {
            if (std::shared_ptr<MoviePlayerController> self = weak.lock())
                NotificationCenter::Default().Post(kMoviePlayerPlaybackDidFinishNotification, self.get());
        });
        return;
    }
    const std::shared_ptr<URLAsset>& asset = m_Player->GetCurrentItem()->GetAsset();
    m_SourceType = IsFileURL(m_URL) ? kMovieSourceTypeFile : kMovieSourceTypeStreaming;
    std::vector<std::shared_ptr<AssetTrack>> video = asset->TracksWithMediaType("vide");
    // The values are bit flags: a movie with both kinds of track gives 1 | 2 = 3. These fields are
    // filled before the first notification goes out, so its observers can already read them all.
    m_MediaTypes = (video.empty() ? 0 : kMovieMediaTypeVideo) |
                   (asset->TracksWithMediaType("soun").empty() ? 0 : kMovieMediaTypeAudio);
    if (!video.empty())
        m_NaturalSize = video[0]->GetNaturalSize();
    // One notification a turn, in the platform's order.
    RunLoop::Main().Perform([weak] {
        std::shared_ptr<MoviePlayerController> self = weak.lock();
        if (self == nullptr)
            return;
        NotificationCenter::Default().Post(kMovieSourceTypeAvailableNotification, self.get());
        // Each turn locks the weak pointer again, as the controller may be released between turns;
        // the chain then ends quietly.
        RunLoop::Main().Perform([weak] {
            std::shared_ptr<MoviePlayerController> self = weak.lock();
            if (self == nullptr)
                return;
            NotificationCenter::Default().Post(kMovieMediaTypesAvailableNotification, self.get());
            RunLoop::Main().Perform([weak] {
                std::shared_ptr<MoviePlayerController> self = weak.lock();
                if (self == nullptr)
                    return;
                NotificationCenter::Default().Post(kMovieNaturalSizeAvailableNotification, self.get());
                // Tested only now, so a Pause or Stop made during the earlier turns still prevents
                // the start.
                if (self->m_PlayWhenReady)
                    self->m_Player->Play();
            });
        });
    });
}

// The flag is set again for an item that isn't ready, because after an earlier Pause PrepareToPlay
// returns without setting it.
void MoviePlayerController::Play()
{
    PrepareToPlay();
    if (m_Player->GetCurrentItem()->GetStatus() == kPlayerItemStatusReadyToPlay)
        m_Player->Play();
    else
        m_PlayWhenReady = true;
}

void MoviePlayerController::Pause()
{
    m_PlayWhenReady = false;
    m_Player->Pause();
}

// The controller stays prepared, so a later Play starts from time zero without registering
// observers again.
void MoviePlayerController::Stop()
{
    m_PlayWhenReady = false;
    m_Player->Pause();
    m_Player->SeekToTime(MediaTime::Zero());
}

bool MoviePlayerController::IsPlaying() const
{
    // A play request still waiting in m_PlayWhenReady doesn't count by itself.
    return m_Player->GetRate() != 0.0F;
}
