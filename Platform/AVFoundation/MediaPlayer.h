#pragma once
// The movie player controller shape: a movie of a URL with its own view, playing on a player of the
// media layer. After PrepareToPlay it posts, on the main run loop's next turns and with itself as
// object, the source type, the media types and the natural size; at the end of the movie and when
// the movie cannot be played it posts kMoviePlayerPlaybackDidFinishNotification. A prepared movie
// plays by itself once it is ready (unless paused or stopped before).

#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/AVFoundation/AVKit.h"

#include <memory>
#include <string>

class View;

extern const char* const kMoviePlayerPlaybackDidFinishNotification;
extern const char* const kMoviePlayerDidExitFullscreenNotification;
extern const char* const kMovieSourceTypeAvailableNotification;
extern const char* const kMovieMediaTypesAvailableNotification;
extern const char* const kMovieNaturalSizeAvailableNotification;

enum MovieSourceType
{
    kMovieSourceTypeUnknown = 0,
    kMovieSourceTypeFile = 1,
    kMovieSourceTypeStreaming = 2,
};

enum MovieMediaType
{
    kMovieMediaTypeNone = 0,
    kMovieMediaTypeVideo = 1,
    kMovieMediaTypeAudio = 2,
};

enum MovieScalingMode
{
    kMovieScalingModeNone = 0,
    kMovieScalingModeAspectFit = 1,
    kMovieScalingModeAspectFill = 2,
    kMovieScalingModeFill = 3,
};

class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController>
{
public:
    // Null when the URL is no movie URL, or a file URL whose file is not a movie this layer plays.
    static std::shared_ptr<MoviePlayerController> Create(const std::string& url);
    ~MoviePlayerController();

    View* GetView() const { return m_View.get(); }
    void SetBackgroundColour(const MediaColour& colour) { m_Background = colour; }
    const MediaColour& GetBackgroundColour() const { return m_Background; }
    int GetControlStyle() const { return m_ControlStyle; }
    void SetControlStyle(int style) { m_ControlStyle = style; }
    int GetScalingMode() const { return m_ScalingMode; }
    void SetScalingMode(int mode) { m_ScalingMode = mode; }

    // Opens the movie; it starts playing when ready.
    void PrepareToPlay();
    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const;

    int GetMovieSourceType() const { return m_SourceType; }
    int GetMovieMediaTypes() const { return m_MediaTypes; }
    MediaSize GetNaturalSize() const { return m_NaturalSize; }
    const std::shared_ptr<Player>& GetPlayer() const { return m_Player; }

private:
    MoviePlayerController() = default;
    void ItemStatusChanged(int status);

    std::string m_URL;
    std::unique_ptr<View> m_View;
    MediaColour m_Background;
    int m_ControlStyle = 1;
    int m_ScalingMode = kMovieScalingModeAspectFit;
    std::shared_ptr<Player> m_Player;
    int m_StatusObserver = 0;
    int m_SourceType = kMovieSourceTypeUnknown;
    int m_MediaTypes = kMovieMediaTypeNone;
    MediaSize m_NaturalSize;
    bool m_Prepared = false;
    bool m_PlayWhenReady = false;
};
