/*
 * Builds assets, player items, a player and a frame reader on top of VideoDecoder and the main run
 * loop. An asset opens a decoder once to learn its size, duration and tracks, on whichever thread
 * asks first, and a mutex guards those values. The player decodes nothing: its position is
 * computed from a host clock, and a timer watches for the end. Frames come from AssetReader, which
 * opens a second decoder on the same asset and hands them out one by one through its output. Items
 * and players are driven from the main run loop and take no locks.
 */
#include "Platform/AVFoundation/AVFoundation.h"

#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

const char* const kPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char* const kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

namespace AVFoundationDetail
{
// A function-local static, so the clock exists at its first use whatever the order in which other
// statics are set up. An empty function means that HostSeconds uses the steady clock.
std::function<double()>& HostClock()
{
    static std::function<double()> s_Clock;
    return s_Clock;
}

MediaErrorPtr MakeError(int code, const std::string& description, const std::string& reason)
{
    std::shared_ptr<MediaError> error = std::make_shared<MediaError>();
    error->code = code;
    error->localizedDescription = description;
    error->localizedFailureReason = reason;
    return error;
}

// Returns 0 to 15, or -1 for any other character, which PathOfFileURL takes as "not an escape".
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace AVFoundationDetail

bool IsFileURL(const std::string& url)
{
    return url.compare(0, 7, "file://") == 0;
}

std::string PathOfFileURL(const std::string& url)
{
    if (!IsFileURL(url))
        return std::string();
    std::string path;
    const std::string rest = url.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::string();
    for (size_t i = slash; i < rest.size(); ++i)
    {
        // Both digits are looked up only if they lie within the string; otherwise -1 lets the
        // character through as it stands, so a name ending in "50%" keeps its percent sign.
        const int high = i + 2 < rest.size() ? AVFoundationDetail::HexDigit(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? AVFoundationDetail::HexDigit(rest[i + 2]) : -1;
        if (rest[i] == '%' && high >= 0 && low >= 0)
        {
            path += char(high * 16 + low);
            // Together with the loop's own step this passes all three characters of the escape.
            i += 2;
        }
        else
            path += rest[i];
    }
    return path;
}

std::string FileURLWithPath(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string url = "file://";
    // Taken as unsigned because std::isalnum must not be given negative values and the shifts
    // below need 0 to 255. A space, 32, gives 2 and 0, so "%20"; a two-byte UTF-8 letter becomes
    // two escapes.
    for (unsigned char c : path)
    {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            url += char(c);
        else
        {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

// --- URLAsset ---------------------------------------------------------------------------------

std::shared_ptr<URLAsset> URLAsset::Create(const std::string& url)
{
    // Checks the form of the URL and nothing more. A missing file still yields an asset, and its
    // failure shows when the asset is loaded.
    const bool web = url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0;
    if (!web && (!IsFileURL(url) || PathOfFileURL(url).empty()))
        return nullptr;
    std::shared_ptr<URLAsset> asset(new URLAsset());
    asset->m_URL = url;
    return asset;
}

// Each call opens a separate decoder, so reading frames does not disturb the one LoadNow used, and
// several readers can run over one asset.
std::unique_ptr<VideoDecoder> URLAsset::OpenDecoder(std::string& error) const
{
    if (IsFileURL(m_URL))
        return VideoDecoder::OpenFile(PathOfFileURL(m_URL), m_Limits, error);
    return VideoDecoder::OpenWebURL(m_URL, m_Limits, error);
}

// Fills in the asset's values once and may be called from several threads. Opening can be slow, so
// it happens without the lock, and StatusOfValue can answer meanwhile. If two threads both open
// the movie, the second finds m_Loaded set and discards its decoder.
void URLAsset::LoadNow()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Loaded)
            return;
    }
    std::string error;
    std::unique_ptr<VideoDecoder> decoder = OpenDecoder(error);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A load on another thread may have finished meanwhile: its values stand.
    if (m_Loaded)
        return;
    // Set for failures too: a failed load is final for this asset, and trying again takes a new
    // one.
    m_Loaded = true;
    m_Loading = false;
    if (decoder == nullptr)
    {
        m_Error = AVFoundationDetail::MakeError(-11800, "The operation could not be completed", error);
        return;
    }
    m_Info = decoder->GetInfo();
    std::shared_ptr<AssetTrack> video = std::make_shared<AssetTrack>();
    video->m_MediaType = "vide";
    video->m_NaturalSize = MediaSize{float(m_Info.width), float(m_Info.height)};
    // The video track has id 1 and audio tracks follow from 2, so a movie with two of them has ids
    // 1, 2 and 3. SetAudioVolume in VideoPlayer addresses tracks by these ids.
    video->m_TrackID = 1;
    m_Tracks.push_back(video);
    for (int i = 0; i < m_Info.audioTrackCount; ++i)
    {
        std::shared_ptr<AssetTrack> audio = std::make_shared<AssetTrack>();
        audio->m_MediaType = "soun";
        audio->m_TrackID = 2 + i;
        m_Tracks.push_back(audio);
    }
}

// The keys are not looked at, since one load provides every value. The completion runs on the
// loading thread, so a caller with main-thread state must move over itself, as
// VideoPlayer::LoadVideo does. It also runs when the load failed or had been done before.
void URLAsset::LoadValuesAsynchronously(const std::vector<std::string>&, std::function<void()> completion)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Loaded)
            m_Loading = true;
    }
    // The thread is detached, so it holds the asset itself; otherwise the asset could be destroyed
    // during the load.
    std::shared_ptr<URLAsset> self = shared_from_this();
    std::thread([self, completion = std::move(completion)] {
        self->LoadNow();
        if (completion)
            completion();
    }).detach();
}

// Reports without starting or awaiting a load, unlike the getters below. The error is written just
// when the answer is failed, and a null pointer is accepted for it.
int URLAsset::StatusOfValue(const std::string& key, MediaErrorPtr* error) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (key != "tracks" && key != "playable" && key != "duration")
        return kAssetKeyUnknown;
    if (!m_Loaded)
        return m_Loading ? kAssetKeyLoading : kAssetKeyUnknown;
    if (m_Error != nullptr)
    {
        if (error != nullptr)
            *error = m_Error;
        return kAssetKeyFailed;
    }
    return kAssetKeyLoaded;
}

bool URLAsset::IsPlayable()
{
    // Blocks while the movie is opened if no load has finished yet. It must come before the lock:
    // LoadNow takes the same mutex, which is not recursive, so the thread would wait for itself.
    LoadNow();
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Error == nullptr;
}

std::vector<std::shared_ptr<AssetTrack>> URLAsset::TracksWithMediaType(const std::string& mediaType)
{
    LoadNow();
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::shared_ptr<AssetTrack>> tracks;
    for (const std::shared_ptr<AssetTrack>& track : m_Tracks)
        if (track->GetMediaType() == mediaType)
            tracks.push_back(track);
    return tracks;
}

MediaTime URLAsset::GetDuration()
{
    LoadNow();
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Info.duration;
}

// --- PlayerItem -------------------------------------------------------------------------------

std::shared_ptr<PlayerItem> PlayerItem::Create(const std::shared_ptr<URLAsset>& asset)
{
    if (asset == nullptr)
        return nullptr;
    std::shared_ptr<PlayerItem> item(new PlayerItem());
    item->m_Asset = asset;
    return item;
}

// The observer hears the current status before its id is returned, so it can't remove itself
// during that first call. The call goes through the parameter, not the stored entry, because an
// observer that adds another may make the vector move its entries.
int PlayerItem::AddStatusObserver(std::function<void(int)> observer)
{
    const int id = m_NextObserver++;
    m_StatusObservers.emplace_back(id, observer);
    observer(m_Status);
    return id;
}

void PlayerItem::RemoveStatusObserver(int id)
{
    m_StatusObservers.erase(std::remove_if(m_StatusObservers.begin(), m_StatusObservers.end(),
                                           [id](const auto& entry) { return entry.first == id; }),
                            m_StatusObservers.end());
}

void PlayerItem::SetStatus(int status)
{
    m_Status = status;
    // Walks a copy because an observer may change the list: on a failure VideoPlayer tells its
    // delegate, which may unload and so remove the observer. One removed during the round is still
    // called in that round.
    const auto observers = m_StatusObservers;
    for (const auto& entry : observers)
        entry.second(status);
}

// Does its work once per item: m_Preparing stays set, so putting the same item into a player again
// starts nothing. The check goes through the main run loop, and the weak reference lets an item
// that was replaced meanwhile disappear without a report.
void PlayerItem::Prepare()
{
    if (m_Preparing || m_Status != kPlayerItemStatusUnknown)
        return;
    m_Preparing = true;
    std::weak_ptr<PlayerItem> weak = shared_from_this();
    RunLoop::Main().Perform([weak] {
        std::shared_ptr<PlayerItem> item = weak.lock();
        if (item == nullptr)
            return;
        if (!item->m_Asset->IsPlayable())
        {
            MediaErrorPtr error;
            item->m_Asset->StatusOfValue("playable", &error);
            item->m_Error =
                error != nullptr ? error : AVFoundationDetail::MakeError(-11800, "The item cannot be played", "");
            item->SetStatus(kPlayerItemStatusFailed);
            return;
        }
        // Stored before the status changes, because observers read the duration as soon as they
        // hear that the item is ready.
        item->m_Duration = item->m_Asset->GetDuration();
        item->SetStatus(kPlayerItemStatusReadyToPlay);
    });
}

// --- Player -----------------------------------------------------------------------------------

void Player::SetHostClock(std::function<double()> clock)
{
    AVFoundationDetail::HostClock() = std::move(clock);
}

double Player::HostSeconds()
{
    if (AVFoundationDetail::HostClock())
        return AVFoundationDetail::HostClock()();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<Player> Player::Create(const std::shared_ptr<PlayerItem>& item)
{
    std::shared_ptr<Player> player(new Player());
    player->m_AnchorHost = HostSeconds();
    player->ReplaceCurrentItem(item);
    return player;
}

Player::~Player()
{
    // The timer repeats in the main run loop, which would go on firing it after the player is
    // gone.
    if (m_EndTimer != 0)
        RunLoop::Main().InvalidateTimer(m_EndTimer);
}

// The rate is left alone, so a playing player goes on with the new item from zero. Clearing
// m_ReachedEnd lets the new item report its own end. Observers are called last, when the position
// and item are already the new ones.
void Player::ReplaceCurrentItem(const std::shared_ptr<PlayerItem>& item)
{
    m_Item = item;
    m_AnchorPosition = 0.0;
    m_AnchorHost = HostSeconds();
    m_ReachedEnd = false;
    if (m_Item != nullptr)
        m_Item->Prepare();
    const auto observers = m_ItemObservers;
    for (const auto& entry : observers)
        entry.second(m_Item);
}

int Player::AddCurrentItemObserver(std::function<void(const std::shared_ptr<PlayerItem>&)> observer)
{
    const int id = m_NextObserver++;
    m_ItemObservers.emplace_back(id, observer);
    observer(m_Item);
    return id;
}

void Player::RemoveCurrentItemObserver(int id)
{
    m_ItemObservers.erase(std::remove_if(m_ItemObservers.begin(), m_ItemObservers.end(),
                                         [id](const auto& entry) { return entry.first == id; }),
                          m_ItemObservers.end());
}

// The position is not stored but worked out: anchor position plus the host time since the anchor,
// times the rate. Anchored at 1.0 s when the host read 100, at rate 1, it is 1.5 when the host
// reads 100.5. At 103 it would be 4.0, but a 2 s item holds it at 2.0. Without a valid duration
// there is no upper limit.
double Player::PositionSeconds() const
{
    double position = m_AnchorPosition + (HostSeconds() - m_AnchorHost) * double(m_Rate);
    position = std::max(position, 0.0);
    if (m_Item != nullptr && m_Item->GetDuration().IsValid())
        position = std::min(position, m_Item->GetDuration().Seconds());
    return position;
}

MediaTime Player::GetCurrentTime() const
{
    return MediaTime::MakeWithSeconds(PositionSeconds(), VideoDecoder::kTimescale);
}

void Player::SetRate(float rate)
{
    // A NaN or infinite rate would spread into every later position through the anchor.
    if (!std::isfinite(rate))
        return;
    // The position must be taken under the old rate and the old host anchor, before either
    // changes. Pausing at host 103 after starting from 0 at host 100 anchors 3.0, and the zero
    // rate then holds it there. With the rate changed first, the result would be 0.
    m_AnchorPosition = PositionSeconds();
    m_AnchorHost = HostSeconds();
    m_Rate = rate;
    if (rate != 0.0F && m_EndTimer == 0)
    {
        std::weak_ptr<Player> weak = shared_from_this();
        // Runs only while the rate is not zero, and the id check keeps it to one timer per player
        // when the rate changes during playback.
        m_EndTimer = RunLoop::Main().AddTimer(1.0 / 60.0, true, [weak] {
            if (std::shared_ptr<Player> player = weak.lock())
                player->CheckForEnd();
        });
    }
    else if (rate == 0.0F && m_EndTimer != 0)
    {
        RunLoop::Main().InvalidateTimer(m_EndTimer);
        m_EndTimer = 0;
    }
}

// Leaves the rate as it is, so a playing player continues from the new place. An invalid or
// negative time means the start; a time past the end is held back later by PositionSeconds.
// Clearing m_ReachedEnd allows the end to be reported again.
void Player::SeekToTime(const MediaTime& time)
{
    m_AnchorPosition = time.IsValid() ? std::max(time.Seconds(), 0.0) : 0.0;
    m_AnchorHost = HostSeconds();
    m_ReachedEnd = false;
}

// Called by the timer, about sixty times a second during playback. It reports an end once; after
// that a seek or a new item is needed before the next report, and raising the rate alone is not
// enough.
void Player::CheckForEnd()
{
    if (m_Item == nullptr || m_ReachedEnd || m_Rate == 0.0F || m_Item->GetStatus() != kPlayerItemStatusReadyToPlay ||
        !m_Item->GetDuration().IsValid())
        return;
    if (PositionSeconds() < m_Item->GetDuration().Seconds())
        return;
    // Played out: the player stops at the end and tells the item's observers.
    m_ReachedEnd = true;
    // Stops before posting, so observers find a halted player and may seek or play again from the
    // callback. The anchor lands on the clamped position: in a 2.0 s item noticed at 2.5 s, it is
    // 2.0.
    SetRate(0.0F);
    // Keeps the item alive through the post even if an observer replaces it, since the
    // notification carries a plain pointer.
    std::shared_ptr<PlayerItem> item = m_Item;
    NotificationCenter::Default().Post(kPlayerItemDidPlayToEndTimeNotification, item.get());
}

// --- AssetReader ------------------------------------------------------------------------------

std::shared_ptr<AssetReaderTrackOutput> AssetReaderTrackOutput::Create(const std::shared_ptr<AssetTrack>& track,
                                                                       uint32_t pixelFormat)
{
    if (track == nullptr)
        return nullptr;
    std::shared_ptr<AssetReaderTrackOutput> output(new AssetReaderTrackOutput());
    output->m_Track = track;
    output->m_PixelFormat = pixelFormat;
    return output;
}

// m_Reader is a plain pointer, set by AddOutput and cleared when the reader is destroyed, so an
// output outside that span gives null.
std::shared_ptr<SampleBuffer> AssetReaderTrackOutput::CopyNextSampleBuffer()
{
    return m_Reader != nullptr ? m_Reader->Next() : nullptr;
}

// Returns null for a missing asset. If just the decoder fails to open, the caller gets both the
// error and a reader, whose StartReading then fails with the same reason.
std::shared_ptr<AssetReader> AssetReader::Create(const std::shared_ptr<URLAsset>& asset, MediaErrorPtr& error)
{
    error.reset();
    if (asset == nullptr)
    {
        error = AVFoundationDetail::MakeError(-11800, "The operation could not be completed", "no asset");
        return nullptr;
    }
    std::shared_ptr<AssetReader> reader(new AssetReader());
    reader->m_Asset = asset;
    reader->m_Duration = asset->GetDuration();
    reader->m_Decoder = asset->OpenDecoder(reader->m_OpenError);
    if (reader->m_Decoder == nullptr)
        error = AVFoundationDetail::MakeError(-11800, "The operation could not be completed", reader->m_OpenError);
    return reader;
}

AssetReader::~AssetReader()
{
    if (m_Output != nullptr)
        m_Output->m_Reader = nullptr;
}

void AssetReader::SetTimeRange(const MediaTime& start, const MediaTime& duration)
{
    m_Start = start;
    m_Duration = duration;
}

// Accepts a single BGRA video output, and that before reading starts. The track is compared by
// identity, so it must be one of this asset's own track objects; an equal track from another asset
// for the same URL is refused.
bool AssetReader::CanAddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output) const
{
    if (output == nullptr || m_Output != nullptr || m_Status != kAssetReaderStatusUnknown ||
        output->m_Reader != nullptr || output->m_PixelFormat != kCVPixelFormatType_32BGRA ||
        output->m_Track->GetMediaType() != "vide")
        return false;
    for (const std::shared_ptr<AssetTrack>& track : m_Asset->TracksWithMediaType("vide"))
        if (track == output->m_Track)
            return true;
    return false;
}

void AssetReader::AddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output)
{
    if (!CanAddOutput(output))
        return;
    m_Output = output;
    // A plain pointer back, because the reader already owns the output and two shared pointers
    // would keep each other alive.
    output->m_Reader = this;
}

// Works once per reader: success, failure and cancelling all leave the unknown status, and later
// calls return false without changing anything.
bool AssetReader::StartReading()
{
    if (m_Status != kAssetReaderStatusUnknown)
        return false;
    if (m_Decoder == nullptr || m_Output == nullptr)
    {
        m_Status = kAssetReaderStatusFailed;
        m_Error = AVFoundationDetail::MakeError(-11800, "The operation could not be completed",
                                                m_Decoder == nullptr ? m_OpenError : "no output");
        return false;
    }
    m_Status = kAssetReaderStatusReading;
    return true;
}

// A completed or failed reader keeps its status, so the outcome can still be read. Dropping the
// decoder is allowed because Next checks for the reading status before it uses one.
void AssetReader::CancelReading()
{
    if (m_Status == kAssetReaderStatusReading || m_Status == kAssetReaderStatusUnknown)
        m_Status = kAssetReaderStatusCancelled;
    m_Decoder.reset();
}

// Returns the next frame in the time range, or null once the reader has completed, failed or been
// cancelled; the status tells which. Each null met while reading moves the status on, so a loop
// that tests it comes to an end.
std::shared_ptr<SampleBuffer> AssetReader::Next()
{
    if (m_Status != kAssetReaderStatusReading)
        return nullptr;
    VideoFrame frame;
    std::string error;
    for (;;)
    {
        if (!m_Decoder->DecodeNextFrame(frame, error))
        {
            // The decoder returns false both at the end of the movie and on an error; an empty
            // text means the end.
            if (error.empty())
                m_Status = kAssetReaderStatusCompleted;
            else
            {
                m_Status = kAssetReaderStatusFailed;
                m_Error = AVFoundationDetail::MakeError(-11829, "Cannot Open", error);
            }
            return nullptr;
        }
        // Frames before the range are skipped; the first one at or past its end completes it.
        if (frame.presentationTime < m_Start)
            continue;
        if (m_Duration.IsValid())
        {
            // The end is not part of the range: with a start of 0.5 s and a duration of 1.0 s, a
            // frame at 1.5 s completes the reader. Without a valid duration, reading goes on to
            // the end of the movie.
            const MediaTime end =
                MediaTime::MakeWithSeconds(m_Start.Seconds() + m_Duration.Seconds(), VideoDecoder::kTimescale);
            if (!(frame.presentationTime < end))
            {
                m_Status = kAssetReaderStatusCompleted;
                return nullptr;
            }
        }
        break;
    }
    int status = 0;
    // Rows are tightly packed at four bytes a pixel, so a 64-pixel row takes 256 bytes. The width
    // is widened before the multiplication, which therefore is not done in int.
    std::shared_ptr<PixelBuffer> image =
        PixelBuffer::CreateWithBytes(frame.width, frame.height, frame.bgra.data(), size_t(frame.width) * 4, status);
    if (image == nullptr)
    {
        m_Status = kAssetReaderStatusFailed;
        m_Error = AVFoundationDetail::MakeError(status, "Cannot Decode", "the frame has no pixel buffer");
        return nullptr;
    }
    return std::make_shared<SampleBuffer>(image, frame.presentationTime);
}

AudioSession& AudioSession::Shared()
{
    static AudioSession s_Session;
    return s_Session;
}
