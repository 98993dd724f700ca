/*
 * Serialises the animator's state into blobs, stores them with their time and hands back the one
 * for a requested time. AddFrame takes its snapshots first, then moves the first, last and current
 * indexes and puts the frame in place; FindFrame walks from first to last and moves the current
 * index. The recorder owns the blobs: pointers from FindFrame hold until that frame is overwritten
 * or cleared.
 */
#include "Runtime/Animation/AvatarPlayback.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Kinovar/KinovarBlobs.h"

using namespace kinovar;

namespace
{
// A target whose blobs carry 8-byte offsets: the records' own memory layout.
const int kInMemoryTarget = 24;

template<typename Record, typename Write>
void* Snapshot(const Record& record, Write write, memory::Allocator& allocator)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    BlobWriteTransfer writer(bytes, 0, kInMemoryTarget);
    write(writer, record);
    return CopyBlob(bytes, allocator);
}
} // namespace

AvatarPlayback::AvatarPlayback(MemoryLabel label) : m_Allocator(label) {}

AvatarPlayback::~AvatarPlayback()
{
    Clear();
}

void AvatarPlayback::SetCapacity(SInt32 capacity)
{
    Clear();
    m_Capacity = capacity;
    if (capacity > 0)
    {
        m_Frames.resize(size_t(capacity));
        if (m_Frames.size() != size_t(capacity))
            m_Capacity = -1;
    }
}

void AvatarPlayback::FreeFrame(AvatarPlaybackFrame& frame)
{
    m_Allocator.Deallocate(frame.avatarMemory);
    m_Allocator.Deallocate(frame.controllerMemory);
    // Forgetting the freed pointers keeps a later Clear or overwrite from freeing them again.
    frame = AvatarPlaybackFrame();
}

void AvatarPlayback::Clear()
{
    for (AvatarPlaybackFrame& frame : m_Frames)
        FreeFrame(frame);
    // A ring keeps its slots, since AddFrame writes to them by index; an unbounded list is emptied
    // for push_back.
    if (m_Capacity <= 0)
        m_Frames.clear();
    m_First = m_Last = m_Current = -1;
}

SInt32 AvatarPlayback::Next(SInt32 index) const
{
    return m_Capacity > 0 ? (index + 1) % m_Capacity : index + 1;
}

void AvatarPlayback::AddFrame(float deltaTime, const AvatarMemory& avatarMemory,
                              const ControllerMemory* controllerMemory)
{
    if (m_Capacity == -1)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    // The first frame is at 0 whatever its delta; the time is read before the slot can be
    // overwritten.
    const float time = m_Current < 0 ? 0.0F : m_Frames[size_t(m_Current)].time + deltaTime;
    AvatarPlaybackFrame frame;
    frame.avatarMemory = Snapshot(avatarMemory, &WriteAvatarMemoryBlob, m_Allocator);
    if (controllerMemory != nullptr)
        frame.controllerMemory = Snapshot(*controllerMemory, &WriteControllerMemoryBlob, m_Allocator);
    frame.time = time;

    const bool empty = m_First < 0;
    m_Current = m_Current < 0 ? 0 : Next(m_Current);
    // With 3 slots the fourth frame lands on slot 0, the oldest, so first moves to 1; after the
    // fifth the order is 2, 0, 1.
    if (empty || m_Current == m_First)
        m_First = empty ? 0 : Next(m_First);
    m_Last = m_Current;
    if (m_Capacity > 0)
    {
        FreeFrame(m_Frames[size_t(m_Current)]);
        m_Frames[size_t(m_Current)] = frame;
    }
    else
        m_Frames.push_back(frame);
}

float AvatarPlayback::FindFrame(float time, const void*& avatarBlob, const void*& controllerBlob)
{
    if (m_First < 0)
        return 0.0F;
    SInt32 found = m_First;
    for (SInt32 i = m_First;; i = Next(i))
    {
        // The early break relies on times that do not fall from first to last, so deltas must not
        // be negative.
        if (m_Frames[size_t(i)].time <= time)
            found = i;
        else
            break;
        if (i == m_Last)
            break;
    }
    m_Current = found;
    avatarBlob = m_Frames[size_t(found)].avatarMemory;
    controllerBlob = m_Frames[size_t(found)].controllerMemory;
    return m_Frames[size_t(found)].time;
}

float AvatarPlayback::GetCurrentTime() const
{
    return m_Current >= 0 ? m_Frames[size_t(m_Current)].time : -1.0F;
}

float AvatarPlayback::GetStopTime() const
{
    return m_Current >= 0 ? m_Frames[size_t(m_Last)].time : -1.0F;
}
