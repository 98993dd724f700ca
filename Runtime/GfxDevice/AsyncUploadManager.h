#pragma once
// Background texture uploads. The texture code hands each texture whose pixels stay in a file to
// the manager as a request; the manager reads the pixels through the asynchronous read manager
// into a ring buffer of its own, converts them on a job worker when asked, and uploads a few
// requests per frame within a time slice. A request is done when its generation differs from the
// one seen when it was queued.
//
//   AsyncUploadRequest* request = GetAsyncUploadManager().GetFreeRequest();
//   ... fill it ...
//   AsyncUploadFence fence = GetAsyncUploadManager().QueueRequest(request);
//   device.SyncAsyncResourceUpload(0, fence.request, fence.generation, 4);   // or wait for frames

#include "Runtime/Core/Files/Async/AsyncReadCommand.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <atomic>
#include <mutex>

class AtomicNode;
class AtomicQueue;
class AtomicStack;
class GfxDevice;

enum AsyncUploadFlags : UInt32
{
    kAsyncUploadMipCountMask = 0xFF,
    kAsyncUploadDimensionShift = 14,  // 4 bits: 2 two-dimensional, 4 cube
    kAsyncUploadCodeShift = 18,       // 4 bits handed to the upload
    kAsyncUploadColorSpaceShift = 27, // 2 bits
    kAsyncUploadHasConvertedData = 1U << 29,
    kAsyncUploadHasSecondTexture = 1U << 30,
    kAsyncUploadMultipleImages = 1U << 31,
};

struct AsyncUploadConvertedImage
{
    UInt8* data;
    int width;
    int height;
    int format;
    size_t size;
};

struct AsyncUploadRequest
{
    TextureID textureID;
    TextureID secondTextureID; // a separate alpha texture, with kAsyncUploadHasSecondTexture
    int width;
    int height;
    size_t imageSize;
    int uploadUsage; // 1, 3, 5 or 7
    int format;
    UInt32 flags;
    bool needsConversion;
    // What the read bytes hold, for the conversion: levels per image and images.
    int sourceMipCount = 1;
    int imageCount = 1;
    CoreString path;
    UInt64 fileOffset;
    CoreString name;
    void* texture;

    // Filled by the manager.
    UInt8* ringData;
    size_t reservedSize;
    UInt64 ringTicket; // the reservation's place in the order the ring's space is given back
    JobFence conversionFence;
    bool conversionScheduled;
    AsyncUploadConvertedImage converted[2];
    std::atomic<UInt32> generation{1};
    AtomicNode* poolNode; // the manager's: the node that carries the record in its pool
    void (*convert)(AsyncUploadRequest& request);

    int GetDimension() const { return static_cast<int>((flags >> kAsyncUploadDimensionShift) & 0xF); }
    int GetMipCount() const { return static_cast<int>(flags & kAsyncUploadMipCountMask); }
    int GetUploadCode() const { return static_cast<int>((flags >> kAsyncUploadCodeShift) & 0xF); }
    int GetColorSpace() const { return static_cast<int>((flags >> kAsyncUploadColorSpaceShift) & 0x3); }
};

// What a caller keeps to wait for its request.
struct AsyncUploadFence
{
    AsyncUploadRequest* request;
    UInt32 generation;
};

// Texture work the manager calls; the texture subsystem installs it. Without it a 2D upload goes
// to GfxDevice::UploadTexture2D as is, nothing is converted and no per-format slack is reserved.
struct AsyncUploadTextureServices
{
    // Uploads one 2D mip chain (skipping levels by the global mip limit); false on failure.
    bool (*uploadTexture2D)(GfxDevice& device, TextureID texture, const UInt8* data, size_t dataSize, int width,
                            int height, int format, int mipCount, int uploadUsage, int uploadCode, int colorSpace);
    // The conversion job: fills the request's converted images from the data read into the ring.
    void (*convertRequestData)(AsyncUploadRequest& request);
    // Bytes per pixel of an uncompressed format, 0 for block-compressed ones.
    int (*bytesPerPixelIfUncompressed)(int format);
};

class AsyncUploadManager
{
public:
    enum
    {
        kSlotCount = 32,
        kPooledRecords = 32
    };
    // The most the ring may hold, in megabytes: the buffer size setting is kept below it, and the
    // ring grows past that setting for one large texture only up to it. A texture that needs more
    // is refused, not read: a texture file states its own size.
    static const int kMaxRingMB = 256;

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // A request record from the pool (or a new one); callable from the loading thread.
    AsyncUploadRequest* GetFreeRequest();
    // Queues the request for its read; callable from the loading thread.
    AsyncUploadFence QueueRequest(AsyncUploadRequest* request);
    static bool IsRequestDone(const AsyncUploadRequest* request, UInt32 generation);

    // One frame's work: process finished reads, upload ready requests within the slice, resize
    // the ring to the buffer size, issue reads.
    void TimeSlicedUpdate(GfxDevice& device, int timeSliceMS, int bufferSizeMB);

    void SetTextureServices(const AsyncUploadTextureServices& services) { m_Services = services; }
    // How reads are started: AsyncReadManagerRequest unless replaced (tests complete reads
    // themselves, in any order).
    typedef void (*ReadFunction)(AsyncReadCommand& command);
    void SetReadFunction(ReadFunction read) { m_Read = read; }

    size_t GetRingSize() const { return m_RingSize; }
    size_t GetRingCapacity() const;
    size_t GetPeakRingSize() const { return m_PeakRingSize; }
    UInt32 GetReadsIssued() const { return m_ReadsIssued; }
    UInt32 GetRequestsFinished() const { return m_RequestsFinished; }
    AsyncReadCommand& GetReadSlot(int index) { return m_Slots[index].command; }
    bool IsReadSlotInUse(int index) const { return m_Slots[index].request != nullptr; }

private:
    struct Ring;
    struct Slot
    {
        AsyncReadCommand command;
        AsyncUploadRequest* request = nullptr;
    };

    void ProcessReadSlots();
    void IssueReads();
    void ResizeRing(int bufferSizeMB);
    bool Upload(GfxDevice& device, AsyncUploadRequest& request);
    void FinishRequest(AsyncUploadRequest* request);
    UInt8* ReserveRing(size_t size, UInt64& ticket);
    // Gives a reservation back. Space returns to the ring in the order it was reserved: a
    // reservation given back early waits for the ones reserved before it.
    void ReleaseReservation(UInt64 ticket);
    void ReleaseRing(size_t size);
    void RefuseRequest(AsyncUploadRequest* request, size_t needed);
    void FreeRing();
    size_t SpaceNeeded(const AsyncUploadRequest& request) const;
    AtomicNode* TakeNode(AtomicStack& pool);

    UInt32 m_ReadsIssued;
    UInt32 m_RequestsFinished;
    std::atomic<UInt32> m_RequestsQueued;
    size_t m_RingSize;
    size_t m_NeededSize;
    int m_NextSlotToProcess;
    int m_NextSlotToIssue;
    size_t m_PeakRingSize;
    AtomicQueue* m_Incoming;
    AtomicQueue* m_Ready;
    AsyncUploadRequest* m_Deferred;
    Slot m_Slots[kSlotCount];
    Ring* m_Ring;
    // Reservations not yet returned to the ring, oldest first from m_ReservationHead; the oldest
    // has ticket m_HeadTicket.
    struct Reservation
    {
        size_t size;
        bool released;
    };
    dynamic_array<Reservation> m_Reservations;
    size_t m_ReservationHead;
    UInt64 m_HeadTicket;
    AtomicStack* m_IncomingNodes;
    AtomicStack* m_ReadyNodes;
    AtomicStack* m_RequestPool;
    AsyncUploadTextureServices m_Services;
    ReadFunction m_Read;
    // Every record made, for the destructor (records are made on the loading thread too).
    std::mutex m_AllRequestsMutex;
    dynamic_array<AsyncUploadRequest*> m_AllRequests;
};

// The process's manager (made by the runtime initialise registry).
AsyncUploadManager& GetAsyncUploadManager();

// The per-frame entry: the current device's upload slice with the quality level's time slice and
// buffer size. The player installs the reader of the current quality level; without it 2 ms and
// 4 MB.
typedef void (*AsyncUploadSettingsReader)(int* timeSliceMS, int* bufferSizeMB);
void SetAsyncUploadSettingsReader(AsyncUploadSettingsReader reader);
// The time slice and buffer size the installed reader gives (2 ms and 4 MB without one).
void GetAsyncUploadSettings(int& timeSliceMS, int& bufferSizeMB);
void AsyncUploadTimeSliceUpdate();
