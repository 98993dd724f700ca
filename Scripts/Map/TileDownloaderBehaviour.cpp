#include "Scripts/Map/TileDownloaderBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Textures/Textures.h"
#include "Scripts/Map/MapImage.h"
#include "Scripts/Map/PlaceholderTileCheck.h"
#include "Scripts/Map/ServiceUrls.h"
#include "Scripts/Map/TileCacheFiles.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

KESTRO_CLASS(OrvexSlippyMap::TileCacheEntry, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "TileCacheEntry")
{
    using OrvexSlippyMap::TileCacheEntry;
    c.Field("timestamp", &TileCacheEntry::m_Timestamp);
    c.Field("size", &TileCacheEntry::m_Size);
    c.Field("guid", &TileCacheEntry::m_Guid);
    c.Field("url", &TileCacheEntry::m_Url);
    c.Field("requestUrl", &TileCacheEntry::m_RequestUrl, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("fileName", &TileCacheEntry::m_FileName, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("tile", &TileCacheEntry::m_Tile, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("cached", &TileCacheEntry::m_Cached, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("error", &TileCacheEntry::m_Error, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("loaded", &TileCacheEntry::m_Loaded, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("job", &TileCacheEntry::m_Job, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("download", &TileCacheEntry::m_Download, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("jobCompleteHandler", &TileCacheEntry::m_JobCompleteHandler,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("writeTicket", &TileCacheEntry::m_WriteTicket, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Method<&TileCacheEntry::get_timestamp>("get_timestamp");
    c.Method<&TileCacheEntry::get_size>("get_size");
    c.Method<&TileCacheEntry::get_guid>("get_guid");
    c.Method<&TileCacheEntry::get_url>("get_url");
}

KESTRO_CLASS(OrvexSlippyMap::TileDownload, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "TileDownload")
{
    using OrvexSlippyMap::TileDownload;
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Downloader", &TileDownload::m_Downloader, Kestro::kFieldPrivate);
    c.Field("m_Entry", &TileDownload::m_Entry, Kestro::kFieldPrivate);
    c.Field("m_Request", &TileDownload::m_Request, Kestro::kFieldPrivate);
    c.Field("m_Current", &TileDownload::m_Current, Kestro::kFieldPrivate);
    c.Field("m_Step", &TileDownload::m_Step, Kestro::kFieldPrivate);
    c.Field("m_StalledSeconds", &TileDownload::m_StalledSeconds, Kestro::kFieldPrivate);
    c.Field("m_ActiveSeconds", &TileDownload::m_ActiveSeconds, Kestro::kFieldPrivate);
    c.Field("m_LastStepClock", &TileDownload::m_LastStepClock, Kestro::kFieldPrivate);
    c.Field("m_LastProgress", &TileDownload::m_LastProgress, Kestro::kFieldPrivate);
    c.Field("m_Bytes", &TileDownload::m_Bytes, Kestro::kFieldPrivate);
    c.Field("m_Decode", &TileDownload::m_Decode, Kestro::kFieldPrivate);
    c.Field("m_Width", &TileDownload::m_Width, Kestro::kFieldPrivate);
    c.Field("m_Height", &TileDownload::m_Height, Kestro::kFieldPrivate);
    c.Method<&TileDownload::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&TileDownload::get_Current>("get_Current", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&TileDownload::Reset>("Reset", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

KESTRO_CLASS(OrvexSlippyMap::TileDownloaderBehaviour, OrvexEngine::MonoBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "TileDownloaderBehaviour")
{
    using OrvexSlippyMap::TileDownloaderBehaviour;
    c.Field("m_TilesToLoad", &TileDownloaderBehaviour::m_TilesToLoad, Kestro::kFieldPrivate);
    c.Field("m_TilesLoading", &TileDownloaderBehaviour::m_TilesLoading, Kestro::kFieldPrivate);
    c.Field("m_Tiles", &TileDownloaderBehaviour::m_Tiles, Kestro::kFieldPrivate);
    c.Field("m_StoredByUrl", &TileDownloaderBehaviour::m_StoredByUrl, Kestro::kFieldPrivate);
    c.Field("m_StoredByUrlCount", &TileDownloaderBehaviour::m_StoredByUrlCount, Kestro::kFieldPrivate);
    c.Field("m_TilesWriting", &TileDownloaderBehaviour::m_TilesWriting, Kestro::kFieldPrivate);
    c.Field("m_TilePath", &TileDownloaderBehaviour::m_TilePath, Kestro::kFieldPrivate);
    c.Field("m_FailedUrls", &TileDownloaderBehaviour::m_FailedUrls, Kestro::kFieldPrivate);
    c.Field("m_MaxSimultaneousDownloads", &TileDownloaderBehaviour::m_MaxSimultaneousDownloads, Kestro::kFieldPrivate);
    c.Field("m_MaxCacheSize", &TileDownloaderBehaviour::m_MaxCacheSize, Kestro::kFieldPrivate);
    c.Field("m_CacheSize", &TileDownloaderBehaviour::m_CacheSize, Kestro::kFieldPrivate);
    c.Field("m_MaxTileBytes", &TileDownloaderBehaviour::m_MaxTileBytes, Kestro::kFieldPrivate);
    c.Field("m_MaxTileEdge", &TileDownloaderBehaviour::m_MaxTileEdge, Kestro::kFieldPrivate);
    c.Field("m_IndexWriteInterval", &TileDownloaderBehaviour::m_IndexWriteInterval, Kestro::kFieldPrivate);
    c.Field("m_LastIndexWrite", &TileDownloaderBehaviour::m_LastIndexWrite, Kestro::kFieldPrivate);
    c.Field("m_StallTimeout", &TileDownloaderBehaviour::m_StallTimeout, Kestro::kFieldPrivate);
    c.Field("m_DownloadTimeout", &TileDownloaderBehaviour::m_DownloadTimeout, Kestro::kFieldPrivate);
    c.Field("m_IndexNeedsWrite", &TileDownloaderBehaviour::m_IndexNeedsWrite, Kestro::kFieldPrivate);
    c.Field("m_IndexLoaded", &TileDownloaderBehaviour::m_IndexLoaded, Kestro::kFieldPrivate);
    c.Field("m_NextWriteTicket", &TileDownloaderBehaviour::m_NextWriteTicket, Kestro::kFieldPrivate);
    c.Field("m_Writer", &TileDownloaderBehaviour::m_Writer, Kestro::kFieldPrivate);
    c.Field("m_MaxUploadsPerFrame", &TileDownloaderBehaviour::m_MaxUploadsPerFrame, Kestro::kFieldPrivate);
    c.Field("m_UploadsThisFrame", &TileDownloaderBehaviour::m_UploadsThisFrame, Kestro::kFieldPrivate);
    c.Field("m_MaxRequestsPerFrame", &TileDownloaderBehaviour::m_MaxRequestsPerFrame, Kestro::kFieldPrivate);
    c.Field("m_RequestsThisFrame", &TileDownloaderBehaviour::m_RequestsThisFrame, Kestro::kFieldPrivate);
    c.StaticField("s_Instance", &TileDownloaderBehaviour::s_Instance, Kestro::kFieldPrivate);
    c.Method<&TileDownloaderBehaviour::LoadPlaceholder>("LoadPlaceholder");
    c.Constructor<&TileDownloaderBehaviour::Ctor>();
    c.Method<&TileDownloaderBehaviour::get_Instance>("get_Instance");
    c.Method<&TileDownloaderBehaviour::ClearInstance>("ClearInstance");
    c.Method<&TileDownloaderBehaviour::DestroyDownloaderObject>("DestroyDownloaderObject");
    c.Method<&TileDownloaderBehaviour::Get>("Get");
    c.Method<&TileDownloaderBehaviour::Cancel>("Cancel");
    c.Method<&TileDownloaderBehaviour::PauseAll>("PauseAll");
    c.Method<&TileDownloaderBehaviour::UnpauseAll>("UnpauseAll");
    c.Method<&TileDownloaderBehaviour::KillAll>("KillAll");
    c.Method<&TileDownloaderBehaviour::LoadTiles>("LoadTiles");
    c.Method<&TileDownloaderBehaviour::SaveTiles>("SaveTiles");
    c.Method<&TileDownloaderBehaviour::DeleteCachedTile>("DeleteCachedTile");
    c.Method<&TileDownloaderBehaviour::get_MaxSimultaneousDownloads>("get_MaxSimultaneousDownloads");
    c.Method<&TileDownloaderBehaviour::set_MaxSimultaneousDownloads>("set_MaxSimultaneousDownloads");
    c.Method<&TileDownloaderBehaviour::get_MaxCacheSize>("get_MaxCacheSize");
    c.Method<&TileDownloaderBehaviour::set_MaxCacheSize>("set_MaxCacheSize");
    c.Method<&TileDownloaderBehaviour::OnJobComplete>("OnJobComplete", Kestro::kMethodPrivate);
    c.Method<&TileDownloaderBehaviour::Awake>("Awake");
    c.Method<&TileDownloaderBehaviour::Update>("Update");
    c.Method<&TileDownloaderBehaviour::OnDestroy>("OnDestroy");
}

namespace OrvexSlippyMap
{
TileDownloaderBehaviour* TileDownloaderBehaviour::s_Instance = nullptr;

namespace TileDownloaderDetail
{
// The longest transfer error a failure's line quotes.
constexpr std::size_t kMaxReasonBytes = 200;

std::string UTF8(Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : std::string();
}

// Tile URLs share their start (server and path) and differ in the last characters (column, row
// and extension): compared from the end, a search of a large index stops at once on each other URL.
bool SameText(Kestro::String* a, Kestro::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    const std::u16string_view left = a->GetView();
    const std::u16string_view right = b->GetView();
    if (left.size() != right.size())
        return false;
    for (std::size_t i = left.size(); i > 0; --i)
        if (left[i - 1] != right[i - 1])
            return false;
    return true;
}

// The index holds thousands of entries and is searched for every tile a layer asks for: the
// entries are read straight from the list's item array.
TileCacheEntry* FindIn(Kestro::ListRef<TileCacheEntry*> list, Kestro::String* key)
{
    const std::int32_t count = list.Count();
    if (count == 0)
        return nullptr;
    auto* const* entries =
        static_cast<TileCacheEntry* const*>(list->GetItems()->GetElementAddress(0, sizeof(TileCacheEntry*)));
    for (std::int32_t i = 0; i < count; ++i)
        if (SameText(entries[i]->m_Url, key))
            return entries[i];
    return nullptr;
}

// The URL's index key as script text. A URL without user information, query or fragment is its
// own key: most tile URLs are, and every request and cancellation looks one up.
Kestro::String* IndexKeyText(Kestro::String* url)
{
    if (url->GetView().find_first_of(u"@?#") == std::u16string_view::npos)
        return url;
    return Kestro::String::New(TileCacheFiles::IndexKeyOf(url->ToUTF8()));
}

std::uint32_t HashOf(Kestro::String* text)
{
    std::uint32_t hash = 2166136261U;
    for (const char16_t c : text->GetView())
        hash = (hash ^ static_cast<std::uint32_t>(c)) * 16777619U;
    // Mixed, so that the low bits that pick the slot depend on every character.
    hash ^= hash >> 16;
    hash *= 0x85EBCA6BU;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35U;
    hash ^= hash >> 16;
    return hash;
}

// The slot of the table that holds the URL's entry, or the empty slot where it would go.
std::int32_t SlotOf(Kestro::ArrayRef<TileCacheEntry*> table, Kestro::String* key)
{
    const std::int32_t mask = table.Length() - 1;
    for (std::int32_t slot = static_cast<std::int32_t>(HashOf(key) & static_cast<std::uint32_t>(mask));;
         slot = (slot + 1) & mask)
    {
        TileCacheEntry* entry = table.GetAt(slot);
        if (entry == nullptr || SameText(entry->m_Url, key))
            return slot;
    }
}

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TileCacheFiles::Writer* WriterOf(Kestro::IntPtr pointer)
{
    return static_cast<TileCacheFiles::Writer*>(pointer.m_Value);
}

void Warn(const std::string& message)
{
    OrvexEngine::Debug::LogWarning(Kestro::String::New(message));
}
} // namespace TileDownloaderDetail

// ---- the download coroutine ----

bool TileDownload::MoveNext()
{
    m_Current = nullptr;
    if (m_Step == kWaitingToStart)
    {
        // Starting a request wakes the transfer threads and looks for the cache file: the
        // requests of jobs started together begin one a frame.
        if (!m_Downloader->TakeRequest())
            return true;
        m_Step = kTransferring;
        Begin();
        return true;
    }
    if (m_Step == kDecoding)
    {
        // Decoding on a worker: the image waits for its decode and then for an upload of a frame.
        if (!OrvexEngine::Texture2D::IsImageDecoded(m_Decode) || !m_Downloader->TakeUpload())
            return true;
        m_Step = kDone;
        Finish();
        return false;
    }
    if (m_Step != kTransferring || m_Request == nullptr)
        return false;
    if (m_Request->get_isDone())
    {
        Received();
        if (m_Step == kDecoding)
            return true;
        m_Step = kDone;
        return false;
    }
    // Time counts only while the job is stepped, so a pause while the map moves is no stall.
    const double now = TileDownloaderDetail::SteadySeconds();
    const double elapsed = std::min(std::max(now - m_LastStepClock, 0.0), 0.25);
    m_LastStepClock = now;
    m_ActiveSeconds += elapsed;
    const float progress = m_Request->get_progress();
    m_StalledSeconds = progress != m_LastProgress ? 0.0 : m_StalledSeconds + elapsed;
    m_LastProgress = progress;
    if (m_StalledSeconds >= m_Downloader->m_StallTimeout || m_ActiveSeconds >= m_Downloader->m_DownloadTimeout)
    {
        m_Step = kDone;
        Fail(m_StalledSeconds >= m_Downloader->m_StallTimeout ? "the transfer stalled" : "the transfer took too long");
        return false;
    }
    return true;
}

void TileDownload::Begin()
{
    using namespace TileDownloaderDetail;
    TileCacheEntry* entry = m_Entry;
    entry->m_Error = false;
    entry->m_Loaded = false;
    std::string source = UTF8(entry->m_RequestUrl);
    if (entry->m_Cached)
    {
        // Only a file the cache itself named, of the size it wrote, is read.
        const std::string path = m_Downloader->PathOf(entry);
        const std::optional<std::int64_t> size = path.empty() ? std::nullopt : TileCacheFiles::FileSize(path);
        if (size.has_value() && *size == entry->m_Size)
            source = TileCacheFiles::FileURLOf(path);
        else
            Fail(size.has_value() ? "its file is not of the size stored" : "its file is missing");
    }
    m_LastStepClock = SteadySeconds();
    m_LastProgress = -1.0F;
    if (entry->m_Error)
    {
        m_Step = kDone;
        return;
    }
    m_Request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
    // The transfer itself stops at the tile's limit: a larger body is never held whole.
    if (m_Downloader->m_MaxTileBytes > 0)
        m_Request->CtorMaxBodySize(Kestro::String::New(source), m_Downloader->m_MaxTileBytes);
    else
        m_Request->Ctor(Kestro::String::New(source));
}

void TileDownload::Fail(const char* reason)
{
    m_Entry->m_Error = true;
    ReleaseDecode();
    // A cached tile's failure is the file's, not the server's: the job's end drops the entry and
    // fetches the tile again, and a failure of that download is still named.
    if (m_Entry->m_Cached)
        TileDownloaderDetail::Warn("The cached map tile " + RedactUrl(TileDownloaderDetail::UTF8(m_Entry->m_Url)) +
                                   " could not be read (" + reason + "); it is downloaded again.");
    else
        m_Downloader->ReportFailure(m_Entry->m_Url, reason);
    if (m_Request != nullptr)
        m_Request->Dispose();
    m_Request = nullptr;
}

void TileDownload::ReleaseDecode()
{
    if (m_Decode.m_Value != nullptr)
        OrvexEngine::Texture2D::EndDecodeImage(m_Decode);
    m_Decode = Kestro::IntPtr{nullptr};
    m_Bytes = Kestro::ArrayRef<std::uint8_t>();
}

void TileDownload::Received()
{
    Kestro::String* error = m_Request->get_error();
    if (error != nullptr && error->GetLength() > 0)
    {
        // The transfer's own words say what went wrong (a redirect loop, a reset, a body over the
        // tile's limit); a server's text is cut short so one line stays one line.
        std::string why = error->ToUTF8();
        if (why.size() > TileDownloaderDetail::kMaxReasonBytes)
            why = why.substr(0, TileDownloaderDetail::kMaxReasonBytes) + "...";
        for (char& c : why)
            if (c == '\n' || c == '\r')
                c = ' ';
        while (!why.empty() && (why.back() == '.' || why.back() == ' '))
            why.pop_back();
        const std::string reason = "the request failed: " + why;
        return Fail(reason.c_str());
    }
    Kestro::ArrayRef<std::uint8_t> bytes = m_Request->get_bytes();
    const std::size_t size = bytes ? static_cast<std::size_t>(bytes.Length()) : 0;
    const std::uint8_t* data = size > 0 ? bytes.Data() : nullptr;
    if (size == 0)
        return Fail("the reply was empty");
    if (size > static_cast<std::size_t>(m_Downloader->m_MaxTileBytes))
        return Fail("the reply was too large");
    if (TileCacheFiles::Contains(data, size, TileDownloaderBehaviour::kFailedReplyMarker))
        return Fail("the reply was an error page");
    // The bytes are checked before a worker decodes them; no texture exists until the decode
    // has succeeded.
    const TileCacheFiles::ImageShape shape = TileCacheFiles::ShapeOf(data, size);
    if (shape.kind == TileCacheFiles::ImageShape::kNone)
        return Fail("the reply was no image");
    // A header may claim an image of gigabytes over a few kilobytes of data; the decoder would
    // allocate it all before finding the data short.
    const std::int32_t largest = m_Downloader->m_MaxTileEdge;
    if (shape.width > largest || shape.height > largest)
    {
        const std::string reason = "the image claims " + std::to_string(shape.width) + " x " +
                                   std::to_string(shape.height) + " pixels, more than a tile of at most " +
                                   std::to_string(largest) + " x " + std::to_string(largest);
        return Fail(reason.c_str());
    }
    m_Width = shape.width;
    m_Height = shape.height;
    m_Bytes = bytes;
    m_Decode = OrvexEngine::Texture2D::BeginDecodeImage(bytes);
    m_Request->Dispose();
    m_Request = nullptr;
    m_Step = kDecoding;
}

void TileDownload::Finish()
{
    TileCacheEntry* entry = m_Entry;
    OrvexEngine::Texture2D* texture = OrvexEngine::Texture2D::New(1, 1, OrvexEngine::TextureFormat::ARGB32, true);
    const bool loaded = texture->LoadDecodedImage(m_Decode, false);
    if (!loaded || texture->get_width() != m_Width || texture->get_height() != m_Height)
    {
        // The decoder did not take the bytes after all.
        OrvexEngine::Object::DestroyImmediate(texture);
        return Fail("the image could not be decoded");
    }
    if (!entry->m_Cached)
        m_Downloader->StoreDownloaded(entry, m_Bytes);
    ReleaseDecode();
    if (OrvexEngine::Object::op_Implicit(entry->m_Tile))
        entry->m_Tile->SetTexture(texture);
    else
        OrvexEngine::Object::DestroyImmediate(texture);
    entry->m_Loaded = true;
}

// ---- the downloader ----

void TileDownloaderBehaviour::ReportFailure(Kestro::String* url, const char* reason)
{
    if (url == nullptr)
        return;
    for (Kestro::String* failed : m_FailedUrls)
        if (failed->GetView() == url->GetView())
            return;
    m_FailedUrls.Add(url);
    TileDownloaderDetail::Warn("The map tile " + RedactUrl(url->ToUTF8()) + " could not be downloaded (" + reason +
                               ").");
}

void TileDownloaderBehaviour::Ctor()
{
    m_TilesToLoad = Kestro::ListRef<TileCacheEntry*>::New();
    m_TilesLoading = Kestro::ListRef<TileCacheEntry*>::New();
    ClearStored();
    m_TilesWriting = Kestro::ListRef<TileCacheEntry*>::New();
    m_FailedUrls = Kestro::ListRef<Kestro::String*>::New();
    m_MaxSimultaneousDownloads = 2;
    m_MaxUploadsPerFrame = 2;
    m_UploadsThisFrame = 0;
    m_MaxRequestsPerFrame = 1;
    m_RequestsThisFrame = 0;
    m_MaxCacheSize = 20000000;
    m_MaxTileBytes = 4 * 1024 * 1024;
    m_MaxTileEdge = 512;
    m_StallTimeout = 15.0F;
    m_DownloadTimeout = 60.0F;
    m_NextWriteTicket = 1;
    m_IndexWriteInterval = 2.0F;
    m_LastIndexWrite = -1e9F;
}

TileDownloaderBehaviour* TileDownloaderBehaviour::get_Instance()
{
    if (!Object::op_Implicit(s_Instance))
    {
        s_Instance = Object::FindObjectOfType<TileDownloaderBehaviour>();
        if (!Object::op_Implicit(s_Instance))
        {
            OrvexEngine::GameObject* host = OrvexEngine::GameObject::New(Kestro::String::New(kObjectName));
            host->set_hideFlags(OrvexEngine::HideFlags::HideAndDontSave);
            s_Instance = host->AddComponent<TileDownloaderBehaviour>();
        }
        if (Object::op_Implicit(s_Instance) && !s_Instance->m_IndexLoaded)
            s_Instance->LoadTiles();
    }
    return s_Instance;
}

void TileDownloaderBehaviour::ClearInstance()
{
    s_Instance = nullptr;
}

void TileDownloaderBehaviour::DestroyDownloaderObject()
{
    Object::DestroyImmediate(get_gameObject());
}

void TileDownloaderBehaviour::Awake()
{
    if (m_TilePath != nullptr)
        return;
    // Without a cache folder an empty path would put the tiles and their index in the current
    // folder, over whatever files of those names are there: the tiles stay in memory instead.
    Kestro::String* folder = OrvexEngine::Application::get_temporaryCachePath();
    if (folder == nullptr || folder->GetLength() == 0)
    {
        TileDownloaderDetail::Warn("The tile cache folder could not be made; tiles are not stored on disk.");
        return;
    }
    m_TilePath = folder;
}

void TileDownloaderBehaviour::set_TilePath(Kestro::String* path)
{
    m_TilePath = path != nullptr && path->GetLength() > 0 ? path : nullptr;
    LoadTiles();
}

double TileDownloaderBehaviour::Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string TileDownloaderBehaviour::IndexPath()
{
    return TileCacheFiles::JoinPath(TileDownloaderDetail::UTF8(m_TilePath), kIndexFileName);
}

std::string TileDownloaderBehaviour::PathOf(TileCacheEntry* entry)
{
    const std::string name = TileDownloaderDetail::UTF8(entry->m_FileName);
    if (name.empty() || m_TilePath == nullptr)
        return std::string();
    return TileCacheFiles::JoinPath(TileDownloaderDetail::UTF8(m_TilePath), name);
}

TileCacheEntry* TileDownloaderBehaviour::FindStored(Kestro::String* url)
{
    if (url == nullptr)
        return nullptr;
    return FindStoredKey(TileDownloaderDetail::IndexKeyText(url));
}

TileCacheEntry* TileDownloaderBehaviour::FindStoredKey(Kestro::String* key)
{
    if (key == nullptr || m_StoredByUrlCount == 0)
        return nullptr;
    return m_StoredByUrl.GetAt(TileDownloaderDetail::SlotOf(m_StoredByUrl, key));
}

void TileDownloaderBehaviour::AddStored(TileCacheEntry* entry)
{
    using namespace TileDownloaderDetail;
    m_Tiles.Add(entry);
    if (entry->m_Url == nullptr)
        return;
    if (!m_StoredByUrl || (m_StoredByUrlCount + 1) * 2 > m_StoredByUrl.Length())
    {
        Kestro::ArrayRef<TileCacheEntry*> old = m_StoredByUrl;
        m_StoredByUrl = Kestro::ArrayRef<TileCacheEntry*>::New(old ? old.Length() * 2 : 64);
        if (old)
            for (std::int32_t i = 0; i < old.Length(); ++i)
                if (TileCacheEntry* moved = old.GetAt(i))
                    m_StoredByUrl.SetAt(SlotOf(m_StoredByUrl, moved->m_Url), moved);
    }
    const std::int32_t slot = SlotOf(m_StoredByUrl, entry->m_Url);
    if (m_StoredByUrl.GetAt(slot) == nullptr)
        ++m_StoredByUrlCount;
    m_StoredByUrl.SetAt(slot, entry);
}

bool TileDownloaderBehaviour::RemoveStored(TileCacheEntry* entry)
{
    using namespace TileDownloaderDetail;
    if (!m_Tiles.Remove(entry))
        return false;
    if (entry->m_Url == nullptr || m_StoredByUrlCount == 0)
        return true;
    std::int32_t slot = SlotOf(m_StoredByUrl, entry->m_Url);
    if (m_StoredByUrl.GetAt(slot) != entry)
        return true;
    // Backward-shift deletion: the entries after the freed slot that it would have kept from their
    // own slot move up, so that no search stops early at the hole.
    const std::int32_t mask = m_StoredByUrl.Length() - 1;
    m_StoredByUrl.SetAt(slot, nullptr);
    --m_StoredByUrlCount;
    for (std::int32_t next = (slot + 1) & mask; m_StoredByUrl.GetAt(next) != nullptr; next = (next + 1) & mask)
    {
        TileCacheEntry* moved = m_StoredByUrl.GetAt(next);
        const std::int32_t home = static_cast<std::int32_t>(HashOf(moved->m_Url) & static_cast<std::uint32_t>(mask));
        // The entry stays unless the hole lies between its home slot and where it is (cyclically).
        const bool stays = slot <= next ? (home > slot && home <= next) : (home > slot || home <= next);
        if (stays)
            continue;
        m_StoredByUrl.SetAt(slot, moved);
        m_StoredByUrl.SetAt(next, nullptr);
        slot = next;
    }
    return true;
}

void TileDownloaderBehaviour::ClearStored()
{
    m_Tiles = Kestro::ListRef<TileCacheEntry*>::New();
    m_StoredByUrl = Kestro::ArrayRef<TileCacheEntry*>();
    m_StoredByUrlCount = 0;
}

void TileDownloaderBehaviour::Get(Kestro::String* url, TileBehaviour* tile)
{
    using namespace TileDownloaderDetail;
    if (url == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("url");
    Kestro::String* key = IndexKeyText(url);
    if (FindIn(m_TilesToLoad, key) != nullptr || FindIn(m_TilesLoading, key) != nullptr)
        return;
    TileCacheEntry* entry = FindStoredKey(key);
    if (entry != nullptr)
    {
        entry->m_Cached = true;
        entry->m_Tile = tile;
    }
    else
    {
        if (tile == nullptr)
            Kestro::Raise<Kestro::ArgumentNullException>("tile");
        entry = static_cast<TileCacheEntry*>(Kestro::Object::New(Kestro::ClassOf<TileCacheEntry*>()));
        entry->m_Url = key;
        entry->m_Tile = tile;
        entry->m_JobCompleteHandler = JobTerminationHandler::Bind<&TileDownloaderBehaviour::OnJobComplete>(this);
    }
    entry->m_RequestUrl = url;
    m_TilesToLoad.Add(entry);
}

void TileDownloaderBehaviour::Cancel(Kestro::String* url)
{
    using namespace TileDownloaderDetail;
    if (url == nullptr)
        return;
    Kestro::String* key = IndexKeyText(url);
    if (TileCacheEntry* queued = FindIn(m_TilesToLoad, key))
    {
        m_TilesToLoad.Remove(queued);
        return;
    }
    if (TileCacheEntry* loading = FindIn(m_TilesLoading, key))
    {
        m_TilesLoading.Remove(loading);
        if (loading->m_Job != nullptr)
        {
            loading->m_Job->RemoveTerminationHandler(loading->m_JobCompleteHandler);
            loading->m_Job->KillJob();
        }
        loading->m_Job = nullptr;
        StopTransfer(loading);
    }
}

void TileDownloaderBehaviour::PauseAll()
{
    for (TileCacheEntry* entry : m_TilesLoading)
        if (entry->m_Job != nullptr)
            entry->m_Job->PauseJob();
}

void TileDownloaderBehaviour::UnpauseAll()
{
    for (TileCacheEntry* entry : m_TilesLoading)
        if (entry->m_Job != nullptr)
            entry->m_Job->UnpauseJob();
}

void TileDownloaderBehaviour::KillAll()
{
    for (TileCacheEntry* entry : m_TilesLoading)
    {
        if (entry->m_Job != nullptr)
            entry->m_Job->KillJob();
        StopTransfer(entry);
    }
}

void TileDownloaderBehaviour::StopTransfer(TileCacheEntry* entry)
{
    // A killed job is never stepped again: its transfer is cancelled now, not when collected.
    if (TileDownload* download = entry->m_Download)
    {
        if (download->m_Request != nullptr)
            download->m_Request->Dispose();
        download->m_Request = nullptr;
        download->ReleaseDecode();
    }
    entry->m_Download = nullptr;
}

bool TileDownloaderBehaviour::TakeUpload()
{
    if (m_UploadsThisFrame >= m_MaxUploadsPerFrame)
        return false;
    ++m_UploadsThisFrame;
    return true;
}

bool TileDownloaderBehaviour::TakeRequest()
{
    if (m_RequestsThisFrame >= m_MaxRequestsPerFrame)
        return false;
    ++m_RequestsThisFrame;
    return true;
}

void TileDownloaderBehaviour::Update()
{
    m_UploadsThisFrame = 0;
    m_RequestsThisFrame = 0;
    CollectWrites();
    if (m_IndexNeedsWrite && m_TilePath != nullptr)
    {
        const float now = OrvexEngine::Time::get_realtimeSinceStartup();
        if (now - m_LastIndexWrite >= m_IndexWriteInterval || now < m_LastIndexWrite)
        {
            m_LastIndexWrite = now;
            QueueIndexWrite();
        }
    }
    // A limit from saved data is held to at least one as the setter holds it.
    while (m_TilesToLoad.Count() > 0 && m_TilesLoading.Count() < std::max(m_MaxSimultaneousDownloads, 1))
    {
        TileCacheEntry* entry = m_TilesToLoad.GetAt(0);
        m_TilesToLoad.RemoveAt(0);
        m_TilesLoading.Add(entry);
        StartDownload(entry);
    }
}

void TileDownloaderBehaviour::StartDownload(TileCacheEntry* entry)
{
    auto* download = static_cast<TileDownload*>(Kestro::Object::New(Kestro::ClassOf<TileDownload*>()));
    download->m_Downloader = this;
    download->m_Entry = entry;
    download->m_Step = TileDownload::kWaitingToStart;
    CoroutineJob* job = CoroutineJob::New(download, entry, false);
    entry->m_Job = job;
    entry->m_Download = download;
    job->AddTerminationHandler(entry->m_JobCompleteHandler);
    job->StartJob();
}

void TileDownloaderBehaviour::OnJobComplete(Kestro::Object*, JobEventArgs* arguments)
{
    using namespace TileDownloaderDetail;
    TileCacheEntry* entry = OrvexEngine::CastTo<TileCacheEntry>(arguments->get_Owner());
    if (entry == nullptr)
        return;
    m_TilesLoading.Remove(entry);
    entry->m_Job = nullptr;
    if (entry->m_Download != nullptr)
        entry->m_Download->ReleaseDecode();
    entry->m_Download = nullptr;
    if (arguments->get_WasKilled())
        return;
    if (entry->m_Error && entry->m_Cached)
    {
        // The cache file is missing or damaged (said when found): it goes, and the tile is
        // fetched again.
        entry->m_Cached = false;
        DeleteCachedTile(entry);
        m_IndexNeedsWrite = true;
        Get(entry->m_RequestUrl, entry->m_Tile);
        return;
    }
    if (entry->m_Error || !entry->m_Loaded)
        return; // a failed load leaves the index as it was
    if (entry->m_Cached && RemoveStored(entry))
    {
        // Reading a tile counts as a use.
        entry->m_Timestamp = Now();
        AddStored(entry);
    }
}

void TileDownloaderBehaviour::StoreDownloaded(TileCacheEntry* entry, Kestro::ArrayRef<std::uint8_t> bytes)
{
    if (m_TilePath == nullptr)
        return;
    const std::string guid = TileCacheFiles::NewGuid();
    const std::string name = guid + TileCacheFiles::ExtensionOf(TileDownloaderDetail::UTF8(entry->m_RequestUrl));
    entry->m_Guid = Kestro::String::New(guid);
    entry->m_FileName = Kestro::String::New(name);
    entry->m_Size = bytes.Length();
    entry->m_WriteTicket = m_NextWriteTicket++;
    if (m_Writer.m_Value == nullptr)
        m_Writer.m_Value = new TileCacheFiles::Writer();
    TileDownloaderDetail::WriterOf(m_Writer)->Write(
        entry->m_WriteTicket, PathOf(entry), std::vector<std::uint8_t>(bytes.Data(), bytes.Data() + bytes.Length()));
    m_TilesWriting.Add(entry);
}

void TileDownloaderBehaviour::CollectWrites()
{
    TileCacheFiles::Writer* writer = TileDownloaderDetail::WriterOf(m_Writer);
    if (writer == nullptr)
        return;
    for (const TileCacheFiles::Writer::Result& result : writer->TakeResults())
    {
        if (result.ticket == kIndexWriteTicket)
        {
            if (!result.written)
            {
                TileDownloaderDetail::Warn("The tile cache index could not be written.");
                m_IndexNeedsWrite = true;
            }
            continue;
        }
        TileCacheEntry* written = nullptr;
        for (TileCacheEntry* entry : m_TilesWriting)
            if (entry->m_WriteTicket == result.ticket)
                written = entry;
        if (written == nullptr)
            continue;
        m_TilesWriting.Remove(written);
        if (result.written)
        {
            ListWritten(written);
        }
        else
        {
            TileDownloaderDetail::Warn("A map tile could not be written to the tile cache.");
            written->m_FileName = nullptr;
        }
    }
}

void TileDownloaderBehaviour::FlushWrites()
{
    if (TileCacheFiles::Writer* writer = TileDownloaderDetail::WriterOf(m_Writer))
        writer->Flush();
    CollectWrites();
}

void TileDownloaderBehaviour::ListWritten(TileCacheEntry* entry)
{
    if (TileCacheEntry* stored = FindStoredKey(entry->m_Url); stored != nullptr && stored != entry)
    {
        if (IsQueued(stored))
        {
            // The stored copy is being read: it stays, the new file goes.
            TileCacheFiles::RemoveFile(PathOf(entry));
            return;
        }
        DeleteCachedTile(stored);
    }
    entry->m_Cached = true;
    entry->m_Timestamp = Now();
    AddStored(entry);
    m_CacheSize += entry->m_Size;
    m_IndexNeedsWrite = true;
    Evict(entry);
}

bool TileDownloaderBehaviour::IsQueued(TileCacheEntry* entry)
{
    return m_TilesToLoad.IndexOf(entry) >= 0 || m_TilesLoading.IndexOf(entry) >= 0;
}

void TileDownloaderBehaviour::Evict(TileCacheEntry* keep)
{
    while (m_CacheSize > m_MaxCacheSize)
    {
        // The least recently used entry that is not being read and is not the one just stored.
        TileCacheEntry* oldest = nullptr;
        double oldestTime = std::numeric_limits<double>::infinity();
        for (TileCacheEntry* entry : m_Tiles)
        {
            if (entry == keep || IsQueued(entry))
                continue;
            if (oldest == nullptr || entry->m_Timestamp < oldestTime)
            {
                oldest = entry;
                oldestTime = entry->m_Timestamp;
            }
        }
        if (oldest == nullptr)
        {
            // Nothing else can go: a tile larger than the whole cache is not kept.
            if (m_Tiles.IndexOf(keep) >= 0)
                DeleteCachedTile(keep);
            return;
        }
        DeleteCachedTile(oldest);
    }
}

void TileDownloaderBehaviour::LoadPlaceholder()
{
    PlaceholderTileCheck::StartLoading(this);
}

void TileDownloaderBehaviour::DeleteCachedTile(TileCacheEntry* entry)
{
    if (entry == nullptr || !RemoveStored(entry))
        return;
    m_CacheSize -= entry->m_Size;
    const std::string path = PathOf(entry);
    if (!path.empty())
        TileCacheFiles::RemoveFile(path);
    entry->m_Cached = false;
    m_IndexNeedsWrite = true;
}

void TileDownloaderBehaviour::LoadTiles()
{
    using namespace TileDownloaderDetail;
    ClearStored();
    m_CacheSize = 0;
    m_IndexLoaded = true;
    m_IndexNeedsWrite = false;
    if (m_TilePath == nullptr)
        return;
    const std::string folder = UTF8(m_TilePath);
    std::vector<TileCacheFiles::IndexRecord> records;
    const TileCacheFiles::IndexReadResult read = TileCacheFiles::ReadIndex(IndexPath(), records);
    if (read == TileCacheFiles::IndexReadResult::kUnreadable)
    {
        Warn("The tile cache index could not be read; the cache starts empty and its index is written again.");
        m_IndexNeedsWrite = true;
    }
    std::int32_t dropped = 0;
    std::vector<std::string> listed;
    for (const TileCacheFiles::IndexRecord& record : records)
    {
        const std::string name = record.guid + TileCacheFiles::ExtensionOf(record.url);
        const bool wellFormed = TileCacheFiles::IsValidGuid(record.guid) && record.size > 0 &&
                                record.size <= std::numeric_limits<std::int32_t>::max() && !record.url.empty() &&
                                record.url == TileCacheFiles::IndexKeyOf(record.url);
        Kestro::String* key = wellFormed ? Kestro::String::New(record.url) : nullptr;
        const bool usable = wellFormed && FindStoredKey(key) == nullptr &&
                            std::find(listed.begin(), listed.end(), name) == listed.end() &&
                            TileCacheFiles::FileSize(TileCacheFiles::JoinPath(folder, name)) == record.size;
        if (!usable)
        {
            ++dropped;
            continue;
        }
        auto* entry = static_cast<TileCacheEntry*>(Kestro::Object::New(Kestro::ClassOf<TileCacheEntry*>()));
        entry->m_Timestamp = record.timestamp;
        entry->m_Size = static_cast<std::int32_t>(record.size);
        entry->m_Guid = Kestro::String::New(record.guid);
        entry->m_Url = key;
        entry->m_RequestUrl = key;
        entry->m_FileName = Kestro::String::New(name);
        entry->m_Cached = true;
        entry->m_JobCompleteHandler = JobTerminationHandler::Bind<&TileDownloaderBehaviour::OnJobComplete>(this);
        AddStored(entry);
        m_CacheSize += entry->m_Size;
        listed.push_back(name);
    }
    if (dropped > 0)
    {
        Warn("The tile cache index lists " + std::to_string(dropped) +
             " missing or damaged tiles; they are dropped from it.");
        m_IndexNeedsWrite = true;
    }
    // Tile files no entry lists (left by a damaged index or an interrupted write) are deleted, so
    // that what the cache holds on disk stays within its limit.
    for (const std::string& name : TileCacheFiles::TileFileNamesIn(folder))
        if (std::find(listed.begin(), listed.end(), name) == listed.end())
            TileCacheFiles::RemoveFile(TileCacheFiles::JoinPath(folder, name));
    Evict(nullptr);
    if (m_IndexNeedsWrite)
        SaveTiles();
}

namespace TileDownloaderDetail
{
std::vector<TileCacheFiles::IndexRecord> IndexRecordsOf(Kestro::ListRef<TileCacheEntry*> tiles)
{
    std::vector<TileCacheFiles::IndexRecord> records;
    records.reserve(static_cast<std::size_t>(tiles.Count()));
    for (TileCacheEntry* entry : tiles)
        records.push_back({entry->m_Timestamp, entry->m_Size, UTF8(entry->m_Guid), UTF8(entry->m_Url)});
    return records;
}
} // namespace TileDownloaderDetail

void TileDownloaderBehaviour::QueueIndexWrite()
{
    if (m_Writer.m_Value == nullptr)
        m_Writer.m_Value = new TileCacheFiles::Writer();
    const std::string text = TileCacheFiles::IndexText(TileDownloaderDetail::IndexRecordsOf(m_Tiles));
    TileDownloaderDetail::WriterOf(m_Writer)->Write(kIndexWriteTicket, IndexPath(),
                                                    std::vector<std::uint8_t>(text.begin(), text.end()));
    m_IndexNeedsWrite = false;
}

void TileDownloaderBehaviour::SaveTiles()
{
    if (m_TilePath == nullptr)
        return;
    // An index still queued for the writer thread must not land over this newer one.
    if (TileCacheFiles::Writer* writer = TileDownloaderDetail::WriterOf(m_Writer))
        writer->Flush();
    const std::vector<TileCacheFiles::IndexRecord> records = TileDownloaderDetail::IndexRecordsOf(m_Tiles);
    if (TileCacheFiles::WriteIndex(IndexPath(), records))
        m_IndexNeedsWrite = false;
    else
        TileDownloaderDetail::Warn("The tile cache index could not be written.");
}

void TileDownloaderBehaviour::OnDestroy()
{
    KillAll();
    FlushWrites();
    SaveTiles();
    delete TileDownloaderDetail::WriterOf(m_Writer);
    m_Writer.m_Value = nullptr;
    if (s_Instance == this)
        ClearInstance();
}
} // namespace OrvexSlippyMap
