#pragma once
// TileDownloaderBehaviour: fetches tile images for the web tile layers. A layer asks for the image
// at a URL for a tile; the downloader queues the request, runs at most MaxSimultaneousDownloads at a
// time as coroutine jobs, and hands the decoded texture to the tile. Every image fetched from the
// network is written to a disk cache in the application's temporary cache folder, listed in an XML
// index ("ArrayOfTileCacheEntry"); a later request for the same URL is read from that file. The
// cache is bounded by MaxCacheSize bytes: past it, the least recently used tiles not being read go.
//
// A request for a URL already queued or loading is dropped: only the first tile that asked gets the
// image. A failed load (an HTTP or transfer error, a stalled transfer, a reply that is no complete
// PNG or JPEG, one larger than MaxTileBytes) leaves the tile without texture and the index as it
// was; a damaged cache file is dropped from the index, deleted, and fetched again from the network.
//
// Tile files are written on a writer thread of their own (under a temporary name, renamed when
// complete); the main thread collects the results in Update and only then lists the file in the
// index. The index on disk holds no credentials: URLs are stored without user names, passwords and
// credential query parameters.

#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Web/WebRequests.h"
#include "Scripts/Map/CoroutineJob.h"
#include "Scripts/Map/TileBehaviour.h"

namespace OrvexSlippyMap
{
struct TileDownloaderBehaviour;
struct TileDownload;

struct TileCacheEntry : Kestro::Object
{
    // Stored in the index.
    double m_Timestamp;
    std::int32_t m_Size;
    Kestro::String* m_Guid;
    // The URL as the index keeps it (TileCacheFiles::IndexKeyOf), the key of every search.
    Kestro::String* m_Url;
    // Not stored: the URL requested (credentials included), the file on disk (GUID and extension),
    // the tile waiting for the image and the state of the current attempt.
    Kestro::String* m_RequestUrl;
    Kestro::String* m_FileName;
    TileBehaviour* m_Tile;
    bool m_Cached;
    bool m_Error;
    // The attempt gave the tile its image.
    bool m_Loaded;
    CoroutineJob* m_Job;
    TileDownload* m_Download;
    JobTerminationHandler m_JobCompleteHandler;
    // The bytes of a network image on their way to disk, and the writer's ticket for them.
    std::int32_t m_WriteTicket;

    double get_timestamp() { return m_Timestamp; }
    std::int32_t get_size() { return m_Size; }
    Kestro::String* get_guid() { return m_Guid; }
    Kestro::String* get_url() { return m_Url; }
};

// One download (or cache read) of one entry: a coroutine that polls its request each frame.
struct TileDownload : Kestro::Object
{
    TileDownloaderBehaviour* m_Downloader;
    TileCacheEntry* m_Entry;
    OrvexEngine::WWW* m_Request;
    Kestro::Object* m_Current;
    // Where the download is; a script field, so kept as its number.
    enum Step : std::int32_t
    {
        // Waiting for the downloader to let another request start.
        kWaitingToStart = 0,
        // The request (network or cache file) is under way.
        kTransferring = 1,
        // Loaded or failed: the coroutine has ended.
        kDone = 2,
        // The bytes are decoding on a worker and then wait for an upload slot.
        kDecoding = 3,
    };
    std::int32_t m_Step;
    // Seconds of stepping without progress, and in all; the clock of the last step.
    double m_StalledSeconds;
    double m_ActiveSeconds;
    double m_LastStepClock;
    float m_LastProgress;
    // The received bytes (kept for the disk until the image is in its texture), the decode running
    // on a worker (Texture2D::BeginDecodeImage) and the size the bytes' header announced.
    Kestro::ArrayRef<std::uint8_t> m_Bytes;
    Kestro::IntPtr m_Decode;
    std::int32_t m_Width;
    std::int32_t m_Height;

    bool MoveNext();
    Kestro::Object* get_Current() { return m_Current; }
    void Reset() {}

    void Begin();
    // The request is done: the bytes are checked and handed to a worker to decode.
    void Received();
    // The decode is done and the frame has an upload left: the image goes into its texture.
    void Finish();
    // The load failed for the reason: the entry is dropped (and fetched again when still wanted);
    // the first failure of each tile is logged.
    void Fail(const char* reason);
    // Ends the worker's decode (without waiting for it) and lets go of the bytes.
    void ReleaseDecode();
};

struct TileDownloaderBehaviour : OrvexEngine::MonoBehaviour
{
    Kestro::ListRef<TileCacheEntry*> m_TilesToLoad;
    Kestro::ListRef<TileCacheEntry*> m_TilesLoading;
    Kestro::ListRef<TileCacheEntry*> m_Tiles;
    // The entries of m_Tiles by URL: an open-addressed table (a power of two of slots, at most half
    // of them used, empty slots null) that spares the searches of every tile request a scan of an
    // index of thousands of entries.
    Kestro::ArrayRef<TileCacheEntry*> m_StoredByUrl;
    std::int32_t m_StoredByUrlCount;
    // Network images being written to disk, listed in the index once written.
    Kestro::ListRef<TileCacheEntry*> m_TilesWriting;
    Kestro::String* m_TilePath;
    std::int32_t m_MaxSimultaneousDownloads;
    std::int32_t m_MaxCacheSize;
    std::int64_t m_CacheSize;
    // Limits of one load: the bytes of a tile, the edge in pixels its header may claim (twice a
    // 256-pixel tile, for high-resolution servers), the seconds a transfer may go without progress
    // and the seconds it may take in all (time while paused not counted).
    std::int32_t m_MaxTileBytes;
    std::int32_t m_MaxTileEdge;
    float m_StallTimeout;
    float m_DownloadTimeout;
    // The index could not be read (or names files that are gone): it is written again.
    bool m_IndexNeedsWrite;
    bool m_IndexLoaded;
    std::int32_t m_NextWriteTicket;
    // The index is written as tiles arrive, at most once per interval (real seconds) and on the
    // writer thread after the tile files it lists, so that a killed player loses no more than the
    // last interval's tiles and always leaves a whole index.
    float m_IndexWriteInterval;
    float m_LastIndexWrite;
    // The writer thread (TileCacheFiles::Writer), made on the first write.
    Kestro::IntPtr m_Writer;
    // Decoded images put into textures (and uploaded) per frame, and how many this frame has had.
    std::int32_t m_MaxUploadsPerFrame;
    std::int32_t m_UploadsThisFrame;
    // Requests (cache reads or downloads) begun per frame, and how many this frame has begun: two
    // jobs started together begin their requests in successive frames.
    std::int32_t m_MaxRequestsPerFrame;
    std::int32_t m_RequestsThisFrame;
    // The addresses of the tiles whose failure was logged: a tile that keeps failing is named once.
    Kestro::ListRef<Kestro::String*> m_FailedUrls;

    static TileDownloaderBehaviour* s_Instance;
    static constexpr const char kObjectName[] = "TileDownloader";
    static constexpr const char kIndexFileName[] = "tilecache.xml";
    // A reply that holds this text is an error page, not an image.
    static constexpr const char kFailedReplyMarker[] = "<html";

    void Ctor();
    static TileDownloaderBehaviour* get_Instance();
    static void ClearInstance();
    void DestroyDownloaderObject();

    void Get(Kestro::String* url, TileBehaviour* tile);
    void Cancel(Kestro::String* url);
    void PauseAll();
    void UnpauseAll();
    void KillAll();
    void LoadTiles();
    void SaveTiles();
    // Hands the index's text to the writer thread, behind the tile files queued before it.
    void QueueIndexWrite();
    static constexpr std::int32_t kIndexWriteTicket = 0;
    void DeleteCachedTile(TileCacheEntry* entry);
    // Logs "The map tile <address> could not be downloaded (<reason>)." the first time the tile fails.
    void ReportFailure(Kestro::String* url, const char* reason);
    // Fetches the tile service's placeholder image as a coroutine of the downloader
    // (PlaceholderTileCheck).
    void LoadPlaceholder();

    std::int32_t get_MaxSimultaneousDownloads() { return m_MaxSimultaneousDownloads; }
    // At least one: with none, no tile would ever load and the queue would only grow.
    void set_MaxSimultaneousDownloads(std::int32_t count) { m_MaxSimultaneousDownloads = count < 1 ? 1 : count; }
    std::int32_t get_MaxCacheSize() { return m_MaxCacheSize; }
    void set_MaxCacheSize(std::int32_t bytes) { m_MaxCacheSize = bytes; }
    std::int64_t get_CacheSize() { return m_CacheSize; }
    Kestro::String* get_TilePath() { return m_TilePath; }
    // A folder of its own instead of the temporary cache folder; the index there is loaded.
    void set_TilePath(Kestro::String* path);
    void set_StallTimeout(float seconds) { m_StallTimeout = seconds; }
    void set_MaxTileBytes(std::int32_t bytes) { m_MaxTileBytes = bytes; }
    std::int32_t get_MaxUploadsPerFrame() { return m_MaxUploadsPerFrame; }
    // At least one, so that every tile gets its image.
    void set_MaxUploadsPerFrame(std::int32_t count) { m_MaxUploadsPerFrame = count < 1 ? 1 : count; }
    // Takes one of this frame's uploads; false when they are used up.
    bool TakeUpload();
    // Takes one of this frame's request starts; false when they are used up.
    bool TakeRequest();

    Kestro::ListRef<TileCacheEntry*> get_TilesToLoad() { return m_TilesToLoad; }
    Kestro::ListRef<TileCacheEntry*> get_TilesLoading() { return m_TilesLoading; }
    Kestro::ListRef<TileCacheEntry*> get_Tiles() { return m_Tiles; }
    // Files handed to the writer and not yet listed.
    std::int32_t get_PendingWrites() { return m_TilesWriting.Count(); }
    // Waits for the writer and lists what it has written (for shutdown and tests).
    void FlushWrites();
    // The index entry of the URL, or null.
    TileCacheEntry* FindStored(Kestro::String* url);
    // The path of an entry's tile file.
    std::string PathOf(TileCacheEntry* entry);

    // Engine messages.
    void Awake();
    void Update();
    void OnDestroy();

    // The download coroutine's results.
    void StoreDownloaded(TileCacheEntry* entry, Kestro::ArrayRef<std::uint8_t> bytes);
    void OnJobComplete(Kestro::Object* sender, JobEventArgs* arguments);
    static double Now();

private:
    void StartDownload(TileCacheEntry* entry);
    void StopTransfer(TileCacheEntry* entry);
    void CollectWrites();
    void ListWritten(TileCacheEntry* entry);
    void Evict(TileCacheEntry* keep);
    void ForgetStored(TileCacheEntry* entry);
    // m_Tiles and its table by URL change together through these.
    void AddStored(TileCacheEntry* entry);
    bool RemoveStored(TileCacheEntry* entry);
    void ClearStored();
    TileCacheEntry* FindStoredKey(Kestro::String* key);
    bool IsQueued(TileCacheEntry* entry);
    std::string IndexPath();
};
} // namespace OrvexSlippyMap
