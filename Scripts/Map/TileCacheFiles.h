#pragma once
// The native side of the tile cache: its file names, its XML index and the thread that writes tile
// files. Nothing here touches script objects, so the writer thread never joins the script runtime.
//
// Names on disk come only from the cache itself: a fresh 32-digit hexadecimal GUID and an
// extension from a short allow-list, never from the tile's URL text or from what the index says
// without checking it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace OrvexSlippyMap
{
namespace TileCacheFiles
{
// A new GUID as 32 lower-case hexadecimal digits.
std::string NewGuid();
// Exactly 32 hexadecimal digits.
bool IsValidGuid(std::string_view guid);
// The extension a tile file gets: ".jpg" for a URL whose last path part ends in .jpg or .jpeg
// (before any query), ".png" for everything else.
std::string ExtensionOf(std::string_view url);
// The URL as the index keeps it: without user name and password, without a fragment, and without
// query parameters that carry credentials (key, token, signature and the like), so that the index
// on disk and the logs never hold them. Requests for the same tile with other keys share an entry.
std::string IndexKeyOf(std::string_view url);
// A file URL of an absolute path, with the characters a URL path cannot hold escaped.
std::string FileURLOf(std::string_view path);
// The folder and the name joined with one separator.
std::string JoinPath(std::string_view folder, std::string_view name);

// What the bytes hold: a complete PNG or JPEG file and its size in pixels.
struct ImageShape
{
    enum Kind
    {
        kNone,
        kPNG,
        kJPEG,
    } kind = kNone;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
// A PNG with its signature, header chunk and end chunk, or a JPEG with its start and end markers
// and a frame header; anything else (a truncated file among them) is kNone. The size is the one
// the header claims, which the caller bounds before anything is decoded.
ImageShape ShapeOf(const std::uint8_t* bytes, std::size_t size);
// The bytes contain the text.
bool Contains(const std::uint8_t* bytes, std::size_t size, std::string_view text);

// One line of the index.
struct IndexRecord
{
    double timestamp = 0.0;
    std::int64_t size = 0;
    std::string guid;
    std::string url;
};
enum class IndexReadResult
{
    kRead,
    kMissing,
    kUnreadable,
};
// Reads the index file; records are read as they stand (the caller checks them).
IndexReadResult ReadIndex(const std::string& path, std::vector<IndexRecord>& records);
// Writes the index through a temporary file renamed over the old one, so that a reader never sees
// half an index. False when it could not be written.
bool WriteIndex(const std::string& path, const std::vector<IndexRecord>& records);
// The index's text (the document WriteIndex stores).
std::string IndexText(const std::vector<IndexRecord>& records);

// The size of a regular file; empty when there is none.
std::optional<std::int64_t> FileSize(const std::string& path);
bool RemoveFile(const std::string& path);
// The names in the folder that look like tile files of the cache (a GUID and an allowed
// extension).
std::vector<std::string> TileFileNamesIn(const std::string& folder);

// Writes tile files on a thread of its own: each file is written under a temporary name and renamed
// into place once complete, so a tile file is either whole or absent. Results are collected by the
// main thread (TakeResults), which alone changes the cache's state.
class Writer
{
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    struct Result
    {
        std::int32_t ticket;
        bool written;
    };

    void Write(std::int32_t ticket, std::string path, std::vector<std::uint8_t> bytes);
    std::vector<Result> TakeResults();
    // Waits until every file handed over so far has been written (or has failed).
    void Flush();
    std::size_t Pending();

private:
    struct Job
    {
        std::int32_t ticket;
        std::string path;
        std::vector<std::uint8_t> bytes;
    };
    void Run();
    static bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<Job> m_Jobs;
    std::vector<Result> m_Results;
    bool m_Busy = false;
    bool m_Stop = false;
    std::thread m_Thread;
};
} // namespace TileCacheFiles
} // namespace OrvexSlippyMap
