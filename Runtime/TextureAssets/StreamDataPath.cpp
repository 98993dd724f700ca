#include "Runtime/TextureAssets/StreamDataPath.h"

#include "Runtime/Objects/Persistent/ExternalPathRules.h"

#include <string_view>

namespace StreamDataPathDetail
{
constexpr std::string_view kArchivePrefix = "archive:/";

// A plain relative path (ExternalPathRules.h) without empty components either.
bool IsPlainSidePath(std::string_view path)
{
    for (size_t i = 1; i < path.size(); ++i)
    {
        if ((path[i] == '/' || path[i] == '\\') && (path[i - 1] == '/' || path[i - 1] == '\\'))
            return false;
    }
    return IsPlainRelativePath(path);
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
        if (carrierRoot.empty() || streamRoot != carrierRoot || !IsPlainSidePath(stream.substr(streamRoot.size())))
            return std::string();
        return streamPath;
    }
    if (!IsPlainSidePath(stream))
        return std::string();
    // A plain relative path cannot leave the folder it is joined to.
    const std::string_view base = carrierRoot.empty() ? Folder(carrierPath) : carrierRoot;
    return std::string(base) + streamPath;
}
