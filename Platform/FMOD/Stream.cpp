// Streams, their feeds, the stream thread and the loader's job thread.
#include "Platform/FMOD/Internal/Stream.h"

#include <algorithm>
#include <cstring>

namespace FMOD::Streaming
{
namespace
{
// Holds either a ready decoder or a function that makes one. Stream::Service calls Open before its
// first Read or Seek and uses neither if Open fails, which is why both can use m_Decoder
// unchecked.
class DecoderFeedImpl : public Feed
{
public:
    explicit DecoderFeedImpl(std::unique_ptr<Decoding::Decoder> decoder) : m_Decoder(std::move(decoder)) {}
    DecoderFeedImpl(std::function<std::unique_ptr<Decoding::Decoder>()> open) : m_Open(std::move(open)) {}
    bool Open() override
    {
        if (!m_Decoder && m_Open)
            m_Decoder = m_Open();
        // The function is dropped after one try, which frees whatever it captured and means a
        // failed open is not repeated.
        m_Open = nullptr;
        return m_Decoder != nullptr;
    }
    std::ptrdiff_t Read(float* out, std::size_t frames) override
    {
        return static_cast<std::ptrdiff_t>(m_Decoder->Read(out, frames));
    }
    bool Seek(std::uint64_t frame) override { return m_Decoder->Seek(frame); }

private:
    std::unique_ptr<Decoding::Decoder> m_Decoder;
    std::function<std::unique_ptr<Decoding::Decoder>()> m_Open;
};

// Turns a user's read callback into float frames. m_Position is counted here because the callback
// only fills bytes and never says where the data ends.
class UserFeedImpl : public Feed
{
public:
    explicit UserFeedImpl(const UserFeedInfo& info) : m_Info(info) {}
    std::ptrdiff_t Read(float* out, std::size_t frames) override
    {
        // With a known length the read is cut at the end: at frame 8192 of 10000, a request for
        // 4096 becomes 1808. Seek keeps m_Position at or below the length, so the subtraction
        // cannot wrap. A length of 0 means no end.
        if (m_Info.frames)
            frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, m_Info.frames - m_Position));
        if (frames == 0)
            return 0;
        const std::size_t samples = frames * static_cast<std::size_t>(m_Info.channels);
        // The buffer is zeroed for each read, so bytes the callback leaves unwritten play as
        // silence rather than as the previous block.
        m_Bytes.assign(samples * m_Info.bytesPerSample, 0);
        const FMOD_RESULT result = m_Info.read(m_Info.sound, m_Bytes.data(), static_cast<unsigned int>(m_Bytes.size()));
        // The position has not moved yet, so the next read asks for the same frames again.
        if (result == FMOD_ERR_NOTREADY)
            return kNotReady;
        // A reader that failed gives silence for its block, as if it had written none.
        if (result != FMOD_OK)
            std::fill(m_Bytes.begin(), m_Bytes.end(), 0);
        for (std::size_t i = 0; i < samples; ++i)
        {
            // Four-byte samples are taken as floats unchanged. Others are read as signed 16-bit
            // and scaled to -1 up to just under 1: 16384 becomes 0.5 and -32768 becomes -1.
            if (m_Info.bytesPerSample == 4)
                std::memcpy(out + i, m_Bytes.data() + i * 4, 4);
            else
            {
                std::int16_t value;
                std::memcpy(&value, m_Bytes.data() + i * 2, 2);
                out[i] = static_cast<float>(value) / 32768.0f;
            }
        }
        m_Position += frames;
        return static_cast<std::ptrdiff_t>(frames);
    }
    bool Seek(std::uint64_t frame) override
    {
        // A seek to exactly the length is allowed; the next read then gives 0 frames, which is the
        // end of the data.
        if (m_Info.frames && frame > m_Info.frames)
            return false;
        m_Position = frame;
        // The callback takes a 32-bit position, so larger frames are clamped for it while
        // m_Position keeps the full value. Loops come through here too, so the callback hears of
        // each return to the loop start.
        if (m_Info.setPosition)
            m_Info.setPosition(m_Info.sound, 0, static_cast<unsigned int>(std::min<std::uint64_t>(frame, 0xFFFFFFFFu)),
                               FMOD_TIMEUNIT_PCM);
        return true;
    }

private:
    UserFeedInfo m_Info;
    std::uint64_t m_Position = 0;
    std::vector<unsigned char> m_Bytes;
};
} // namespace

std::unique_ptr<Feed> DecoderFeed(std::unique_ptr<Decoding::Decoder> decoder)
{
    return std::make_unique<DecoderFeedImpl>(std::move(decoder));
}

std::unique_ptr<Feed> LazyDecoderFeed(std::function<std::unique_ptr<Decoding::Decoder>()> open)
{
    return std::make_unique<DecoderFeedImpl>(std::move(open));
}

std::unique_ptr<Feed> UserFeed(const UserFeedInfo& info)
{
    return std::make_unique<UserFeedImpl>(info);
}

// ---- Stream ----------------------------------------------------------------------------------------

Stream::Stream(std::unique_ptr<Feed> feed, int channels, std::size_t blockFrames, std::size_t blockCount)
    : m_Channels(std::max(channels, 1)), m_BlockFrames(std::max<std::size_t>(blockFrames, 1)), m_Feed(std::move(feed)),
      m_Blocks(std::max<std::size_t>(blockCount, 2))
{
    // The blocks get their full size once and are reused. How much of a block is filled is told by
    // its frames field, not by the size of samples.
    for (Block& block : m_Blocks)
        block.samples.resize(m_BlockFrames * static_cast<std::size_t>(m_Channels));
    // Service decodes into this buffer without holding m_Mutex, so Pull is not held up while the
    // feed works.
    m_Scratch.resize(m_BlockFrames * static_cast<std::size_t>(m_Channels));
}

// Copies what is ready and never waits; it may return fewer frames than asked, and the rest of out
// is left as it was. The segments tell which source frames were played. With a loop over 10000
// frames, pulling 1024 from frame 9800 adds 200 frames from 9800 and 824 from 0.
std::size_t Stream::Pull(float* out, std::size_t frames, std::vector<Segment>& segments)
{
    const std::size_t channels = static_cast<std::size_t>(m_Channels);
    std::size_t done = 0;
    bool freed = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        while (done < frames && m_Count > 0 && !m_Ended)
        {
            Block& block = m_Blocks[m_Head];
            const std::size_t n = std::min(frames - done, block.frames - block.read);
            if (n > 0)
            {
                std::memcpy(out + done * channels, block.samples.data() + block.read * channels,
                            n * channels * sizeof(float));
                const std::uint64_t source = block.start + block.read;
                // Frames that follow on from the last segment extend it, so a new entry appears
                // only where the source position jumps.
                if (!segments.empty() && segments.back().source + segments.back().frames == source)
                    segments.back().frames += n;
                else
                    segments.push_back(Segment{n, source});
                block.read += n;
                done += n;
                m_AtStart = false;
            }
            // A last block may hold no frames at all. Nothing is copied from it, but it still
            // passes through here, and that is how an empty tail ends the stream.
            if (block.read == block.frames)
            {
                // The stream has ended once its last block is played out, not when that block is
                // produced.
                m_Ended = block.last;
                m_Head = (m_Head + 1) % m_Blocks.size();
                --m_Count;
                freed = true;
            }
        }
    }
    // Wake locks m_Mutex itself, so it has to be called after the lock above is released.
    if (freed)
        Wake();
    return done;
}

// The caller must hold m_Mutex; locking it here would deadlock WaitFor, which calls this with the
// lock held.
std::size_t Stream::HeldFrames() const
{
    std::size_t frames = 0;
    for (std::size_t i = 0; i < m_Count; ++i)
    {
        const Block& block = m_Blocks[(m_Head + i) % m_Blocks.size()];
        frames += block.frames - block.read;
    }
    return frames;
}

// Waits until a Pull of this many frames can be met or there is no use in waiting longer.
// Returning promises nothing, so the caller must still handle a short Pull.
void Stream::WaitFor(std::size_t frames, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // A full ring is enough even if it holds fewer frames than asked, since a request larger than
    // the ring could otherwise never be met.
    auto enough = [this, frames] {
        return m_Ended || m_ProducedEnd || m_Count == m_Blocks.size() || HeldFrames() >= frames;
    };
    if (enough())
        return;
    if (m_SourceWaiting)
    {
        // The feed had nothing at its last read (a generator or a download that waits): it is asked
        // once more now, and if it still has nothing the block plays silence for what is missing, as
        // a real-time output would; it is not waited for beyond that answer.
        const std::uint64_t waits = m_SourceWaits;
        m_SourceWaiting = false;
        // Wake takes m_Mutex, so it is released around the call. An answer that comes in this gap
        // is not lost, because the wait below tests its condition before sleeping.
        lock.unlock();
        Wake();
        lock.lock();
        // The count of refusals, noted before the wake, tells a new refusal from the one already
        // known.
        m_Filled.wait_for(lock, timeout, [&] { return enough() || m_SourceWaits != waits; });
        return;
    }
    m_Filled.wait_for(lock, timeout, [&] { return enough() || m_SourceWaiting; });
}

bool Stream::Ended() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Ended;
}

// While blocks are held this is the next frame Pull would give, which lies behind what the feed
// has already decoded.
std::uint64_t Stream::NextFrame() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Count > 0)
        return m_Blocks[m_Head].start + m_Blocks[m_Head].read;
    return m_Generation != m_ProducedGeneration ? m_SeekTarget : m_ProducerPosition;
}

// The feed is not touched here. The held blocks are dropped and the generation raised; Service
// sees the new number, moves the feed on its next pass and throws away a block it was decoding for
// the old position.
void Stream::Seek(std::uint64_t frame)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Generation;
        m_SeekTarget = frame;
        m_Head = 0;
        m_Count = 0;
        m_Ended = false;
        // Clearing both end marks lets a stream that had played out produce again.
        m_ProducedEnd = false;
        m_SourceWaiting = false;
        m_AtStart = frame == 0;
    }
    Wake();
}

// The end is stored as one past the last frame: a loop from 1000 to 3000 is kept as 1000 and 3001
// and plays 2001 frames. kDataEnd is a marker and stays as it is. Blocks already in the ring are
// not changed; the new loop counts from the next block produced.
void Stream::SetLoop(bool loop, std::uint64_t start, std::uint64_t endInclusive)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Loop = loop;
    m_LoopStart = start;
    m_LoopEnd = endInclusive == kDataEnd ? kDataEnd : endInclusive + 1;
}

bool Stream::LoopIs(bool loop, std::uint64_t start, std::uint64_t endInclusive) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::uint64_t end = endInclusive == kDataEnd ? kDataEnd : endInclusive + 1;
    // Two settings that do not loop are equal whatever their loop points are.
    return m_Loop == loop && (!loop || (m_LoopStart == start && m_LoopEnd == end));
}

bool Stream::AtStart() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AtStart;
}

// Makes at most one block. True means another call may find more to do; false means the stream is
// detached, finished or full, or its feed has nothing yet. m_ServiceMutex is held throughout and
// guards the feed; m_Mutex is taken inside it for short stretches, never while decoding. Keep that
// order of locks.
bool Stream::Service()
{
    std::lock_guard<std::mutex> serving(m_ServiceMutex);
    if (m_Detached)
        return false;
    std::uint64_t generation = 0;
    bool loop = false;
    std::uint64_t loopStart = 0, loopEnd = kDataEnd;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // This comes before the check for a finished stream, so that a seek can bring one back to
        // life.
        if (m_ProducedGeneration != m_Generation)
        {
            m_ProducedGeneration = m_Generation;
            m_SeekPending = true;
            m_ProducedEnd = false;
        }
        if (m_ProducedEnd || m_Count == m_Blocks.size())
            return false;
        generation = m_ProducedGeneration;
        loop = m_Loop;
        loopStart = m_LoopStart;
        loopEnd = m_LoopEnd;
        // Until the seek is carried out, decoding starts from its target rather than from where
        // the last block stopped.
        if (m_SeekPending)
            m_DecodePosition = m_SeekTarget;
    }
    if (!m_Opened)
    {
        m_Opened = true;
        // A feed that cannot open is not tried again: each block it would give becomes an empty
        // last one, so the player sees an end instead of waiting.
        m_Failed = !m_Feed->Open();
        // A fresh feed stands at frame 0; only another start needs a seek.
        if (m_SeekPending && m_DecodePosition == 0)
            m_SeekPending = false;
    }
    const std::uint64_t start = m_DecodePosition;
    std::size_t frames = 0;
    bool last = m_Failed;
    std::uint64_t next = start;
    if (!last && m_SeekPending)
    {
        m_SeekPending = false;
        // A target the feed cannot reach ends the stream in the same way.
        last = !m_Feed->Seek(start);
    }
    if (!last)
    {
        // A block ends at the loop's end, so that its frames follow each other in the source.
        std::size_t want = m_BlockFrames;
        // With a stored loop end of 3001, a block starting at 1000 is cut to 2001 frames. A start
        // at or past the end asks for nothing and goes straight back to the loop start.
        if (loop && loopEnd != kDataEnd)
            want = loopEnd > start ? static_cast<std::size_t>(std::min<std::uint64_t>(want, loopEnd - start)) : 0;
        const std::ptrdiff_t got = want > 0 ? m_Feed->Read(m_Scratch.data(), want) : 0;
        // m_DecodePosition has not moved, so the next call asks for the same frames again.
        if (got == Feed::kNotReady)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // A refusal for a position that a seek has since replaced says nothing about the
                // new one, so it is not recorded.
                if (generation == m_Generation)
                {
                    m_SourceWaiting = true;
                    ++m_SourceWaits;
                }
            }
            m_Filled.notify_all();
            return false;
        }
        frames = static_cast<std::size_t>(got);
        next = start + frames;
        // Fewer frames than asked is how a feed reports its end; having nothing yet was handled
        // above.
        const bool dataEnded = frames < want;
        const bool loopEnded = loop && loopEnd != kDataEnd && next >= loopEnd;
        // If the data ended exactly with the previous block, this read gives 0 frames away from
        // the loop start, and the feed just goes back. With 0 frames at the loop start itself,
        // going back would repeat for ever.
        if (loop && (dataEnded || loopEnded))
        {
            // Nothing to loop over, or a start the data cannot go back to, ends the stream.
            if ((frames == 0 && start == loopStart) || !m_Feed->Seek(loopStart))
                last = true;
            else
                next = loopStart;
        }
        else if (dataEnded)
            last = true;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Nothing of this block is published. The feed may stand at the wrong frame, but the next
        // call sees the new generation and seeks it.
        if (generation != m_Generation)
            return true; // a seek came meanwhile: the block is not the one wanted
        m_SourceWaiting = false;
        m_DecodePosition = next;
        m_ProducerPosition = next;
        // The read only wrapped round to the loop start, so no block is added, and true asks for
        // another call.
        if (frames == 0 && !last)
            return true;
        // The slot after the held blocks is still free: only Service adds blocks, and what Pull or
        // Seek did during decoding can only have freed more.
        Block& block = m_Blocks[(m_Head + m_Count) % m_Blocks.size()];
        std::memcpy(block.samples.data(), m_Scratch.data(),
                    frames * static_cast<std::size_t>(m_Channels) * sizeof(float));
        block.frames = frames;
        block.read = 0;
        block.start = start;
        block.last = last;
        ++m_Count;
        // No block follows a last one until a seek clears this mark.
        m_ProducedEnd = last;
    }
    m_Filled.notify_all();
    return true;
}

// Waits for a Service in progress, after which the feed is not used again. It must not be called
// from inside the feed, where this thread already holds m_ServiceMutex.
void Stream::Detach()
{
    std::lock_guard<std::mutex> serving(m_ServiceMutex);
    m_Detached = true;
}

// Returns once a Service in progress has finished. Called on the stream thread it returns at once,
// because that thread may itself be inside Service and would wait for its own lock.
void Stream::Barrier()
{
    StreamThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        thread = m_Thread;
    }
    if (thread && thread->IsCurrentThread())
        return;
    std::lock_guard<std::mutex> serving(m_ServiceMutex);
}

// The pointer is copied out so that m_Mutex is free before the thread's own lock is taken. It is
// null after Remove, and the call then does nothing.
void Stream::Wake()
{
    StreamThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        thread = m_Thread;
    }
    if (thread)
        thread->Wake();
}

// ---- StreamThread ----------------------------------------------------------------------------------

void StreamThread::Start()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Running)
        return;
    m_Running = true;
    m_Thread = std::thread([this] { Run(); });
}

void StreamThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Running)
            return;
        m_Running = false;
    }
    m_Changed.notify_all();
    // The join is outside the lock, because Run needs m_Mutex to see that it should stop.
    m_Thread.join();
}

// The stream keeps a plain pointer to this thread, so it must be removed before the thread object
// goes away. The final wake gets the first blocks decoded without waiting out the pause in Run.
void StreamThread::Add(const std::shared_ptr<Stream>& stream)
{
    {
        std::lock_guard<std::mutex> lock(stream->m_Mutex);
        stream->m_Thread = this;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Streams.push_back(stream);
    }
    Wake();
}

void StreamThread::Remove(const std::shared_ptr<Stream>& stream)
{
    // Detaching comes first: Run works from a copy of the list and may still call Service after
    // the erase below, which then returns at once.
    stream->Detach();
    {
        std::lock_guard<std::mutex> lock(stream->m_Mutex);
        stream->m_Thread = nullptr;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::erase(m_Streams, stream);
}

// The flag keeps a wake that arrives while Run is busy; a bare notify would be lost then.
void StreamThread::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Woken = true;
    }
    m_Changed.notify_one();
}

bool StreamThread::IsCurrentThread() const
{
    return std::this_thread::get_id() == m_Thread.get_id();
}

void StreamThread::Run()
{
    std::vector<std::shared_ptr<Stream>> streams;
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Running)
                return;
            // Working on a copy leaves m_Mutex free during decoding, and the shared pointers keep
            // each stream alive through the pass.
            streams = m_Streams;
            // Cleared before the pass, so that a wake during it still cuts the next wait short.
            m_Woken = false;
        }
        bool worked = false;
        // Each stream gets one block a pass, so a stream with an empty ring does not starve the
        // others. The |= calls Service even when an earlier stream already did work.
        for (const std::shared_ptr<Stream>& stream : streams)
            worked |= stream->Service();
        // The references are let go before sleeping, so a removed stream is not kept alive by an
        // idle thread.
        streams.clear();
        if (worked)
            continue;
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Feeds that had nothing yet are asked again after a short while.
        m_Changed.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_Woken || !m_Running; });
    }
}

// ---- JobThread -------------------------------------------------------------------------------------

void JobThread::Start()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Running)
        return;
    m_Running = true;
    m_Thread = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Changed.wait(lock, [this] { return !m_Running || !m_Jobs.empty(); });
            // Stopping is checked before the queue, so no further job begins once Stop has been
            // called.
            if (!m_Running)
                return;
            std::function<void()> job = std::move(m_Jobs.front());
            m_Jobs.erase(m_Jobs.begin());
            // A job runs without the lock, so it can post further jobs and does not block those
            // who post while it works.
            lock.unlock();
            job();
            // The job's captures are destroyed before the lock is taken again, since their
            // destructors may run code that posts.
            job = nullptr;
            lock.lock();
        }
    });
}

void JobThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Running)
            return;
        m_Running = false;
        // Jobs not yet begun are dropped without running; the one in progress is finished before
        // the join returns.
        m_Jobs.clear();
    }
    m_Changed.notify_all();
    m_Thread.join();
}

// A job posted while the thread is not running stays in the queue until Start.
void JobThread::Post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Jobs.push_back(std::move(job));
    }
    m_Changed.notify_one();
}
} // namespace FMOD::Streaming
