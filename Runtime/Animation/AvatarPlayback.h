#pragma once
// The animator's frame recorder: a list (or, with a capacity, a ring) of snapshots of the avatar
// memory and the controller memory with the time since the first recorded frame, and the search
// for the snapshot of a playback time.
//
//   AvatarPlayback recorder(kMemAnimation);
//   recorder.SetCapacity(300);
//   recorder.AddFrame(deltaTime, *avatarMemory, controllerMemory);
//   const void *avatarBlob, *controllerBlob;
//   float at = recorder.FindFrame(time, avatarBlob, controllerBlob);   // 0 when nothing recorded
//
// Snapshots are relocatable blobs in the recorder's allocator, each a copy of its record.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Kinovar/Avatar.h"
#include "Runtime/Kinovar/Controller.h"

struct AvatarPlaybackFrame
{
    void* avatarMemory = nullptr;
    void* controllerMemory = nullptr;
    float time = 0.0F;
};

class AvatarPlayback
{
public:
    explicit AvatarPlayback(MemoryLabel label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // Above 0: a ring of that many frames; 0 or less: frames without bound; -1 marks a recorder
    // whose frame storage failed.
    void SetCapacity(SInt32 capacity);
    void Clear();
    void AddFrame(float deltaTime, const kinovar::AvatarMemory& avatarMemory,
                  const kinovar::ControllerMemory* controllerMemory);
    // The last frame not after the time (the first before them all); 0 and the outputs untouched
    // when nothing is recorded.
    float FindFrame(float time, const void*& avatarBlob, const void*& controllerBlob);
    float GetCurrentTime() const;
    float GetStopTime() const;

    SInt32 GetFirst() const { return m_First; }
    SInt32 GetLast() const { return m_Last; }
    const dynamic_array<AvatarPlaybackFrame>& GetFrames() const { return m_Frames; }

private:
    void FreeFrame(AvatarPlaybackFrame& frame);
    SInt32 Next(SInt32 index) const;

    dynamic_array<AvatarPlaybackFrame> m_Frames{kMemAnimation};
    SInt32 m_Capacity = 0;
    SInt32 m_First = -1, m_Last = -1, m_Current = -1;
    kinovar::memory::KinovarAllocator m_Allocator;
};
