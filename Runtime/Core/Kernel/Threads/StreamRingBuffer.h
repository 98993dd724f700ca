#pragma once
// A byte stream from exactly one writer to exactly one reader, in one of three modes:
//   kModeThreaded: writer and reader threads share a fixed ring. A side that finds no room (or
//     no data) re-polls up to the spin limit and then blocks on its semaphore until the other side
//     releases (or submits) data. This is the form used to hand work to another thread.
//   kModeFixed: a buffer of known content and size, for one thread or for replaying a recording.
//   kModeGrowable: one thread records; the buffer grows as needed.
//
// The reader must request exactly the sizes and alignments the writer wrote, in the same order:
// both sides then wrap around the ring at the same places. The stream has no end marker of its
// own; its users agree on one in their data, and the owner joins the reader thread before it
// destroys the stream.
//
//   writer: stream.WriteValueType(value); ...; stream.WriteSubmitData();
//   reader: T value = stream.ReadValueType<T>(); ...; stream.ReadReleaseData();

#include "Platform/Posix/Semaphore.h"
#include "Runtime/Core/Kernel/BaseTypes.h"

#include <atomic>
#include <cstring>

class StreamRingBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,
        kModeFixed = 1,
        kModeGrowable = 2,
    };

    // Called with true before a side blocks and with false after it woke.
    typedef void WaitNotification(void* userData, bool waiting);
    // Called while the reader spins; non-zero means it did useful work (the spin count restarts).
    typedef int ReaderIdleCallback(void* userData);

    StreamRingBuffer();
    StreamRingBuffer(Mode mode, size_t size);
    ~StreamRingBuffer();
    StreamRingBuffer(const StreamRingBuffer&) = delete;
    StreamRingBuffer& operator=(const StreamRingBuffer&) = delete;

    // Allocates a buffer of the size (none for 0) under the label Utility.
    void Create(Mode mode, size_t size);
    // A fixed stream over a buffer the caller owns and has filled: all of it may be read at once.
    void CreateFromMemory(void* buffer, size_t size);
    // Starts recording afresh over the same buffer.
    void ResetForRecording();
    // Frees what the stream owns and returns to the default state (fixed, no buffer).
    void Release();

    // The bytes recorded in growable mode; the buffer size otherwise.
    size_t GetCurrentSize() const;
    void* GetBuffer() const { return m_Buffer; }
    size_t GetHalfSize() const { return m_Size / 2; }

    void SetSpinLimit(int spinLimit) { m_SpinLimit = spinLimit; }
    void SetGrowStep(size_t growStep) { m_GrowStep = growStep; }
    void SetReaderWaitNotification(WaitNotification* notification, void* userData);
    void SetWriterWaitNotification(WaitNotification* notification, void* userData);
    void SetReaderIdleCallback(ReaderIdleCallback* callback, void* userData);

    // Seconds each side spent blocked so far.
    double GetReaderBlockedSeconds() const { return m_Sync[kReaderSide].blockedSeconds; }
    double GetWriterBlockedSeconds() const { return m_Sync[kWriterSide].blockedSeconds; }

    // Writer side. Reserves size bytes at the next position aligned to alignment (a power of
    // two) and returns where to write them; null (with an error logged) when a fixed stream is
    // full or a request can never fit the ring.
    void* GetWriteDataPointer(size_t size, size_t alignment);
    template<typename T>
    void WriteValueType(const T& value, size_t alignment = alignof(T));
    // Publishes everything written so far to the reader.
    void WriteSubmitData();
    // Writes a block of any length in chunks (each followed by a marker and submitted), so that
    // a block larger than the ring passes through it. A threaded stream keeps each chunk within
    // half the ring so that the writer never waits for data it has not submitted yet.
    void WriteStreamingData(const void* data, UInt32 length, UInt32 chunkSize, UInt32 alignment);

    // Reader side, the mirror image: null (with an error logged) when a fixed or growable stream
    // holds no more submitted data.
    const void* GetReadDataPointer(size_t size, size_t alignment);
    template<typename T>
    T ReadValueType(size_t alignment = alignof(T));
    // Hands everything read so far back to the writer.
    void ReadReleaseData();
    // Reads a block written by WriteStreamingData with the same arguments into buffer, or skips
    // it when buffer is null.
    void ReadStreamingData(void* buffer, UInt32 length, UInt32 chunkSize, UInt32 alignment);

private:
    enum Side
    {
        kReaderSide = 0,
        kWriterSide = 1,
    };

    struct alignas(64) SideState
    {
        size_t position;
        size_t end;     // end of the span usable without waiting
        UInt64 lapBase; // the buffer sizes of all completed laps
    };

    // How a side of a threaded stream blocks and is woken.
    struct SideSync
    {
        Semaphore semaphore;
        std::atomic<int> waiting{0};
        WaitNotification* notification = nullptr;
        void* notificationData = nullptr;
        double blockedSeconds = 0.0;
    };

    bool HandleWriteOverflow(size_t& start, size_t& end);
    bool HandleReadOverflow(size_t& start, size_t& end);
    bool WrapRequest(SideState& side, size_t& start, size_t& end);
    void WaitUntilAvailable(Side side, size_t end);
    void Wake(Side side);
    UInt32 StreamingChunkSize(UInt32 chunkSize, UInt32 alignment) const;
    void ResetPositions();

    Mode m_Mode;
    bool m_OwnsBuffer;
    UInt8* m_Buffer;
    size_t m_Size;
    size_t m_GrowStep;
    int m_SpinLimit;

    SideSync m_Sync[2];
    ReaderIdleCallback* m_ReaderIdleCallback;
    void* m_ReaderIdleUserData;

    // Absolute byte counts (position plus lap base), each alone on its cache line.
    alignas(64) std::atomic<UInt64> m_PublishedReadPosition;
    alignas(64) std::atomic<UInt64> m_PublishedWritePosition;
    SideState m_Reader;
    SideState m_Writer;
};

template<typename T>
void StreamRingBuffer::WriteValueType(const T& value, size_t alignment)
{
    if (void* data = GetWriteDataPointer(sizeof(T), alignment))
        std::memcpy(data, &value, sizeof(T));
}

template<typename T>
T StreamRingBuffer::ReadValueType(size_t alignment)
{
    T value{};
    if (const void* data = GetReadDataPointer(sizeof(T), alignment))
        std::memcpy(&value, data, sizeof(T));
    return value;
}
