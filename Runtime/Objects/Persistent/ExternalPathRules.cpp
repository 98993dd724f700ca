/*
 * Decides by text alone whether a path named in a serialized file may be followed. The reference
 * check lets built-in paths through, strips an archive prefix and hands the rest to the
 * relative-path check.
 */
#include "Runtime/Objects/Persistent/ExternalPathRules.h"

#include "Runtime/Objects/SerializedFile/SerializedFile.h"

#include <string_view>

namespace ExternalPathRulesDetail
{
constexpr std::string_view kArchivePrefix = "archive:/";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}
} // namespace ExternalPathRulesDetail

bool IsPlainRelativePath(std::string_view path)
{
    using ExternalPathRulesDetail::IsSeparator;
    if (path.empty() || IsSeparator(path.front()) || path.find(':') != std::string_view::npos)
        return false;
    // Walks the components: "a/.." yields "a", then "..", which is refused, while "a..b" is a
    // single component and passes.
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool IsAllowedExternalReferencePath(const std::string& path)
{
    using namespace ExternalPathRulesDetail;
    if (IsBuiltinResourcePath(path))
        return true;
    std::string_view view(path);
    // The prefix goes first because its colon would be refused; "archive:/../x" still fails on the
    // remaining "../x".
    if (view.substr(0, kArchivePrefix.size()) == kArchivePrefix)
        view.remove_prefix(kArchivePrefix.size());
    return IsPlainRelativePath(view);
}
