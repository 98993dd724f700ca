#include "Scripts/Map/TileCacheFiles.h"

#include "Scripts/Map/ServiceUrls.h"

#include <pugixml.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>
#include <sstream>

namespace OrvexSlippyMap
{
namespace TileCacheFiles
{
namespace
{
constexpr std::array<std::uint8_t, 8> kPNGSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<std::uint8_t, 12> kPNGEnd = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

std::uint32_t ReadBigEndian16(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 8) | std::uint32_t{bytes[1]};
}

std::string LowerASCII(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

ImageShape PNGShape(const std::uint8_t* bytes, std::size_t size)
{
    ImageShape shape;
    if (size < 8 + 25 + 12 || !std::equal(kPNGSignature.begin(), kPNGSignature.end(), bytes))
        return shape;
    if (ReadBigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return shape;
    if (!std::equal(kPNGEnd.begin(), kPNGEnd.end(), bytes + size - kPNGEnd.size()))
        return shape;
    const std::uint32_t width = ReadBigEndian32(bytes + 16);
    const std::uint32_t height = ReadBigEndian32(bytes + 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return shape;
    shape.kind = ImageShape::kPNG;
    shape.width = static_cast<std::int32_t>(width);
    shape.height = static_cast<std::int32_t>(height);
    return shape;
}

ImageShape JPEGShape(const std::uint8_t* bytes, std::size_t size)
{
    ImageShape shape;
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[size - 2] != 0xFF || bytes[size - 1] != 0xD9)
        return shape;
    std::size_t at = 2;
    while (at + 4 <= size)
    {
        if (bytes[at] != 0xFF)
            return shape;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF)
        {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
        {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return shape; // the image data began before any frame header
        const std::uint32_t length = ReadBigEndian16(bytes + at + 2);
        if (length < 2 || at + 2 + length > size)
            return shape;
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader)
        {
            if (length < 7)
                return shape;
            const std::uint32_t height = ReadBigEndian16(bytes + at + 5);
            const std::uint32_t width = ReadBigEndian16(bytes + at + 7);
            if (width == 0 || height == 0)
                return shape;
            shape.kind = ImageShape::kJPEG;
            shape.width = static_cast<std::int32_t>(width);
            shape.height = static_cast<std::int32_t>(height);
            return shape;
        }
        at += 2 + length;
    }
    return shape;
}

bool WriteAll(int descriptor, const std::uint8_t* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes the file under a temporary name beside it, then renames it into place.
bool WriteReplacing(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const std::string temporary = path + ".part";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0)
        return false;
    const bool written = WriteAll(descriptor, data, size);
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool IsTileFileName(std::string_view name, bool partial)
{
    constexpr std::string_view kPart = ".part";
    if (partial)
    {
        if (name.size() <= kPart.size() || name.substr(name.size() - kPart.size()) != kPart)
            return false;
        name.remove_suffix(kPart.size());
    }
    if (name.size() != 36 || !IsValidGuid(name.substr(0, 32)))
        return false;
    const std::string_view extension = name.substr(32);
    return extension == ".png" || extension == ".jpg";
}
} // namespace

std::string NewGuid()
{
    static thread_local std::mt19937_64 s_Generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string guid(32, '0');
    std::uint64_t bits = s_Generator();
    for (int i = 0; i < 32; ++i)
    {
        if (i == 16)
            bits = s_Generator();
        guid[i] = kDigits[bits & 15];
        bits >>= 4;
    }
    return guid;
}

bool IsValidGuid(std::string_view guid)
{
    return guid.size() == 32 && std::all_of(guid.begin(), guid.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

std::string ExtensionOf(std::string_view url)
{
    url = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = url.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos)
        return ".png";
    const std::string extension = LowerASCII(last.substr(dot));
    return extension == ".jpg" || extension == ".jpeg" ? ".jpg" : ".png";
}

std::string IndexKeyOf(std::string_view url)
{
    url = url.substr(0, url.find('#'));
    std::string key;
    std::string_view rest = url;
    const std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos)
    {
        key.append(url.substr(0, scheme + 3));
        rest = url.substr(scheme + 3);
        const std::size_t authorityEnd = rest.find_first_of("/?");
        const std::string_view authority = rest.substr(0, authorityEnd);
        const std::size_t at = authority.rfind('@');
        key.append(at == std::string_view::npos ? authority : authority.substr(at + 1));
        rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    }
    const std::size_t question = rest.find('?');
    key.append(rest.substr(0, question));
    if (question == std::string_view::npos)
        return key;
    std::string query;
    std::string_view parameters = rest.substr(question + 1);
    while (!parameters.empty())
    {
        const std::size_t amp = parameters.find('&');
        const std::string_view parameter = parameters.substr(0, amp);
        parameters = amp == std::string_view::npos ? std::string_view() : parameters.substr(amp + 1);
        const std::string name = LowerASCII(parameter.substr(0, parameter.find('=')));
        const bool secret = IsCredentialParameter(name);
        if (secret || parameter.empty())
            continue;
        query.append(query.empty() ? "" : "&").append(parameter);
    }
    if (!query.empty())
        key.append("?").append(query);
    return key;
}

std::string FileURLOf(std::string_view path)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                           byte == '/';
        if (plain)
        {
            url.push_back(c);
        }
        else
        {
            url.push_back('%');
            url.push_back(kDigits[byte >> 4]);
            url.push_back(kDigits[byte & 15]);
        }
    }
    return url;
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

ImageShape ShapeOf(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes == nullptr || size == 0)
        return {};
    if (bytes[0] == 0x89)
        return PNGShape(bytes, size);
    if (bytes[0] == 0xFF)
        return JPEGShape(bytes, size);
    return {};
}

bool Contains(const std::uint8_t* bytes, std::size_t size, std::string_view text)
{
    if (bytes == nullptr || text.empty() || size < text.size())
        return false;
    const auto* begin = reinterpret_cast<const char*>(bytes);
    return std::search(begin, begin + size, text.begin(), text.end()) != begin + size;
}

IndexReadResult ReadIndex(const std::string& path, std::vector<IndexRecord>& records)
{
    records.clear();
    if (!FileSize(path).has_value())
        return IndexReadResult::kMissing;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    const pugi::xml_node root = document.document_element();
    if (!parsed || std::strcmp(root.name(), "ArrayOfTileCacheEntry") != 0)
        return IndexReadResult::kUnreadable;
    for (const pugi::xml_node entry : root.children("TileCacheEntry"))
    {
        IndexRecord record;
        const std::string_view timestamp = entry.attribute("timestamp").as_string();
        const std::string_view size = entry.attribute("size").as_string();
        const auto timestampRead =
            std::from_chars(timestamp.data(), timestamp.data() + timestamp.size(), record.timestamp);
        const auto sizeRead = std::from_chars(size.data(), size.data() + size.size(), record.size);
        if (timestampRead.ec != std::errc() || timestampRead.ptr != timestamp.data() + timestamp.size() ||
            sizeRead.ec != std::errc() || sizeRead.ptr != size.data() + size.size())
            record.size = -1; // the caller drops it
        record.guid = entry.attribute("guid").as_string();
        record.url = entry.attribute("url").as_string();
        records.push_back(std::move(record));
    }
    return IndexReadResult::kRead;
}

std::string IndexText(const std::vector<IndexRecord>& records)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = document.append_child("ArrayOfTileCacheEntry");
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    for (const IndexRecord& record : records)
    {
        pugi::xml_node entry = root.append_child("TileCacheEntry");
        // The shortest text that reads back as the same double, in the invariant format.
        char number[64];
        const auto written = std::to_chars(number, number + sizeof(number), record.timestamp);
        entry.append_attribute("timestamp") = std::string(number, written.ptr).c_str();
        entry.append_attribute("size") = static_cast<long long>(record.size);
        entry.append_attribute("guid") = record.guid.c_str();
        entry.append_attribute("url") = record.url.c_str();
    }
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

bool WriteIndex(const std::string& path, const std::vector<IndexRecord>& records)
{
    const std::string text = IndexText(records);
    return WriteReplacing(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::optional<std::int64_t> FileSize(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<std::int64_t>(status.st_size);
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

std::vector<std::string> TileFileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return names;
    while (const dirent* entry = ::readdir(directory))
    {
        const std::string_view name = entry->d_name;
        if (IsTileFileName(name, false) || IsTileFileName(name, true))
            names.emplace_back(name);
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

Writer::Writer() : m_Thread([this] { Run(); }) {}

Writer::~Writer()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void Writer::Write(std::int32_t ticket, std::string path, std::vector<std::uint8_t> bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Jobs.push_back(Job{ticket, std::move(path), std::move(bytes)});
    }
    m_Wake.notify_one();
}

std::vector<Writer::Result> Writer::TakeResults()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<Result> results;
    results.swap(m_Results);
    return results;
}

void Writer::Flush()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Jobs.empty() && !m_Busy; });
}

std::size_t Writer::Pending()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Jobs.size() + (m_Busy ? 1 : 0);
}

void Writer::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stop || !m_Jobs.empty(); });
        // Files handed over before the stop are still written: the index may already count them.
        if (m_Jobs.empty())
            return;
        Job job = std::move(m_Jobs.front());
        m_Jobs.pop_front();
        m_Busy = true;
        lock.unlock();
        const bool written = WriteFile(job.path, job.bytes);
        lock.lock();
        m_Busy = false;
        m_Results.push_back(Result{job.ticket, written});
        if (m_Jobs.empty())
            m_Idle.notify_all();
    }
}

bool Writer::WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteReplacing(path, bytes.data(), bytes.size());
}
} // namespace TileCacheFiles
} // namespace OrvexSlippyMap
