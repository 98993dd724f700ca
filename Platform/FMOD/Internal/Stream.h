#pragma once
// Streams: sound decoded as it plays, into a small ring of decoded blocks that the system's stream
// thread keeps filled while the mixer empties it. What a stream holds is its ring and its decoder,
// whatever the length of the sound. Loops and seeks re-position the decoder on the stream thread,
// so the ring always holds the frames in the order they will play.
//
// Three threads meet here: the mixer pulls frames (under the system's lock), the main thread seeks
// and sets the loop (under the system's lock), and the stream thread decodes. A block is decoded
// outside every lock and joins the ring only if no seek came meanwhile.

#include "Platform/FMOD/Internal/Decoder.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace FMOD::Streaming
{
// What fills a stream: a decoder, or the host's reader of a sound it generates.
class Feed
{
public:
    virtual ~Feed() = default;
    static constexpr std::ptrdiff_t kNotReady = -1;
    // Prepares the first read (a decoder may be opened here, on the stream thread); false when the
    // feed cannot give anything.
    virtual bool Open() { return true; }
    // Up to `frames` frames into out; fewer only at the end of the data; kNotReady when nothing can
    // be had yet (asked again later).
    virtual std::ptrdiff_t Read(float* out, std::size_t frames) = 0;
    virtual bool Seek(std::uint64_t frame) = 0;
};

std::unique_ptr<Feed> DecoderFeed(std::unique_ptr<Decoding::Decoder> decoder);
// The decoder is made by the stream thread at the first read.
std::unique_ptr<Feed> LazyDecoderFeed(std::function<std::unique_ptr<Decoding::Decoder>()> open);

// The host's reader of a generated sound: asked for bytes in the sound's format (16-bit or float)
// block by block, and told of every loop and seek through its set-position callback.
struct UserFeedInfo
{
    FMOD::Sound* sound = nullptr;
    FMOD_SOUND_PCMREADCALLBACK read = nullptr;
    FMOD_SOUND_PCMSETPOSCALLBACK setPosition = nullptr;
    int channels = 1;
    unsigned int bytesPerSample = 2;
    std::uint64_t frames = 0; // 0: endless
};
std::unique_ptr<Feed> UserFeed(const UserFeedInfo& info);

// A run of frames that follow each other in the source.
struct Segment
{
    std::size_t frames;
    std::uint64_t source;
};

class StreamThread;

class Stream
{
public:
    static constexpr std::uint64_t kDataEnd = ~std::uint64_t(0);

    Stream(std::unique_ptr<Feed> feed, int channels, std::size_t blockFrames, std::size_t blockCount);
    int Channels() const { return m_Channels; }

    // ---- the mixer
    // Moves up to `frames` frames, in play order, to out (frames x channels); fewer when the ring
    // runs dry or the stream ended. The runs pulled are added to segments.
    std::size_t Pull(float* out, std::size_t frames, std::vector<Segment>& segments);
    // For the outputs that do not run in real time: waits, at most `timeout`, until the ring holds
    // `frames` frames (or is full), unless the stream ends first or its feed has nothing yet. The
    // caller holds no lock the stream thread's feeds may want.
    void WaitFor(std::size_t frames, std::chrono::milliseconds timeout);
    // The last frame was pulled.
    bool Ended() const;
    // The source frame the next pull starts at.
    std::uint64_t NextFrame() const;

    // ---- control
    // The ring is emptied and refilled from the frame.
    void Seek(std::uint64_t frame);
    // Loop settings for the blocks decoded from now on: from start to endInclusive (kDataEnd: to
    // the end of the data). Whoever needs the ring to follow at once seeks to where it plays.
    void SetLoop(bool loop, std::uint64_t start, std::uint64_t endInclusive);
    bool LoopIs(bool loop, std::uint64_t start, std::uint64_t endInclusive) const;
    // Nothing was pulled since the stream began, or was last sought, at frame 0.
    bool AtStart() const;

    // ---- the stream thread
    // Decodes one block when the ring has room or a seek waits; true when it did any work.
    bool Service();
    // No block is decoded after this returns (it waits for one in progress).
    void Detach();
    // Waits for a block in progress, if any: what the feed is given after this returns, its next
    // read sees. A no-op on the stream thread itself.
    void Barrier();

private:
    friend class StreamThread;
    struct Block
    {
        std::vector<float> samples;
        std::size_t frames = 0;
        std::size_t read = 0;
        std::uint64_t start = 0;
        bool last = false;
    };
    void Wake();
    std::size_t HeldFrames() const; // under m_Mutex

    const int m_Channels;
    const std::size_t m_BlockFrames;
    std::unique_ptr<Feed> m_Feed;

    mutable std::mutex m_Mutex; // the ring, the loop and the seek requests
    std::condition_variable m_Filled;
    std::vector<Block> m_Blocks;
    std::size_t m_Head = 0;
    std::size_t m_Count = 0;
    std::uint64_t m_Generation = 0;
    std::uint64_t m_SeekTarget = 0;
    std::uint64_t m_ProducedGeneration = 0;
    bool m_ProducedEnd = false;
    bool m_SourceWaiting = false;
    std::uint64_t m_SourceWaits = 0; // reads the feed answered with nothing yet
    bool m_Ended = false;
    bool m_AtStart = true;
    bool m_Loop = false;
    std::uint64_t m_LoopStart = 0;
    std::uint64_t m_LoopEnd = kDataEnd; // exclusive
    std::uint64_t m_ProducerPosition = 0;
    StreamThread* m_Thread = nullptr;

    // The stream thread's own state, under m_ServiceMutex.
    std::mutex m_ServiceMutex;
    bool m_Detached = false;
    bool m_Opened = false;
    bool m_Failed = false;
    bool m_SeekPending = false;
    std::uint64_t m_DecodePosition = 0;
    std::vector<float> m_Scratch;
};

// The system's stream thread: services every stream it holds, waking when a stream has room or a
// seek waits, and every few milliseconds for feeds that had nothing yet.
class StreamThread
{
public:
    ~StreamThread() { Stop(); }
    void Start();
    void Stop();
    void Add(const std::shared_ptr<Stream>& stream);
    // Detaches the stream: it is never decoded again once this returns.
    void Remove(const std::shared_ptr<Stream>& stream);
    void Wake();
    bool IsCurrentThread() const;

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::shared_ptr<Stream>> m_Streams;
    bool m_Running = false;
    bool m_Woken = false;
    std::thread m_Thread;
};

// A thread that runs jobs one after another (the system's loader of non-blocking sounds).
class JobThread
{
public:
    ~JobThread() { Stop(); }
    void Start();
    // Jobs not begun are dropped; the one running is waited for.
    void Stop();
    void Post(std::function<void()> job);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::function<void()>> m_Jobs;
    bool m_Running = false;
    std::thread m_Thread;
};
} // namespace FMOD::Streaming
