#include "Runtime/Textures/Assets/StreamDataPath.h"

#include <string_view>

namespace StreamDataPathDetail
{
constexpr std::string_view kArchivePrefix = "archive:/";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Relative, without a scheme, a drive, an empty or a ".." component.
bool IsPlainRelativePath(std::string_view path)
{
    if (path.empty() || IsSeparator(path.front()) || path.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        const std::string_view component = path.substr(start, end - start);
        if (component == ".." || (component.empty() && end < path.size()))
            return false;
        start = end + 1;
    }
    return true;
}

// "archive:/<name>/" of a path inside an archive; empty for other paths.
std::string_view ArchiveRoot(std::string_view path)
{
    if (path.substr(0, kArchivePrefix.size()) != kArchivePrefix)
        return {};
    const size_t slash = path.find('/', kArchivePrefix.size());
    if (slash == std::string_view::npos || slash == kArchivePrefix.size())
        return {};
    return path.substr(0, slash + 1);
}

// The folder part of a path, with its separator; empty for a bare name.
std::string_view Folder(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}
} // namespace StreamDataPathDetail

std::string ResolveStreamDataPath(const std::string& streamPath, const std::string& carrierPath)
{
    using namespace StreamDataPathDetail;
    const std::string_view stream(streamPath);
    const std::string_view carrierRoot = ArchiveRoot(carrierPath);
    const std::string_view streamRoot = ArchiveRoot(stream);
    if (!streamRoot.empty())
    {
        // An archive path must name the carrier's own archive.
        if (carrierRoot.empty() || streamRoot != carrierRoot || !IsPlainRelativePath(stream.substr(streamRoot.size())))
            return std::string();
        return streamPath;
    }
    if (!IsPlainRelativePath(stream))
        return std::string();
    // A plain relative path cannot leave the folder it is joined to.
    const std::string_view base = carrierRoot.empty() ? Folder(carrierPath) : carrierRoot;
    return std::string(base) + streamPath;
}
