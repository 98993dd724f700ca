/*
 * Joins, splits and trims paths purely as text, without consulting the file system. Only '/'
 * counts as a separator, so paths with backslashes have to go through NormalizeSeparators first.
 * SkipPathPrefix returns a view into the caller's characters, which must outlive it; the other
 * functions return new strings or edit in place.
 */
#include "Runtime/Core/Paths/PathNameUtility.h"

// An empty side adds no slash. At most one slash is dropped at the joint: "a/" and "/b" give
// "a/b", but "a/" and "//b" give "a//b".
std::string AppendPathName(std::string_view a, std::string_view b)
{
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);
    std::string result;
    result.reserve(a.size() + b.size() + 1);
    result += a;
    bool aEndsWithSlash = a.back() == '/';
    bool bStartsWithSlash = b.front() == '/';
    if (aEndsWithSlash && bStartsWithSlash)
        b.remove_prefix(1);
    else if (!aEndsWithSlash && !bStartsWithSlash)
        result += '/';
    result += b;
    return result;
}

// The extension comes without its dot: "a" and "txt" give "a.txt".
std::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (!extension.empty())
    {
        result += '.';
        result += extension;
    }
    return result;
}

namespace PathNameUtilityDetail
{
// Position of the extension's '.', or npos.
size_t ExtensionDot(std::string_view path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    // A dot before the last slash belongs to a folder: "a.b/c" has its dot at 1 and slash at 3, so
    // no extension.
    size_t slash = path.rfind('/');
    return (slash != std::string_view::npos && slash > dot) ? std::string_view::npos : dot;
}
}

std::string GetPathNameExtension(std::string_view path)
{
    size_t dot = PathNameUtilityDetail::ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string DeletePathNameExtension(std::string_view path)
{
    size_t dot = PathNameUtilityDetail::ExtensionDot(path);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string GetLastPathNameComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DeleteLastPathNameComponent(std::string_view path)
{
    // Slash runs count as one: "/a//b/" has end 4, slash 3 and parentEnd 1, giving "/a"; "/a"
    // gives "/".
    size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return std::string(); // empty, or only '/' characters
    size_t slash = path.rfind('/', end);
    if (slash == std::string_view::npos)
        return std::string();
    size_t parentEnd = path.find_last_not_of('/', slash);
    if (parentEnd == std::string_view::npos)
        return std::string("/");
    return std::string(path.substr(0, parentEnd + 1));
}

std::string StripLeadingSlash(std::string_view path)
{
    // "/a" becomes "a", while a leading double slash is kept whole.
    if (path.size() >= 1 && path[0] == '/' && (path.size() == 1 || path[1] != '/'))
        path.remove_prefix(1);
    return std::string(path);
}

void NormalizeSeparators(std::string& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

void NormalizeSeparators(char* path)
{
    for (; *path != 0; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
}

std::string_view SkipPathPrefix(std::string_view path, std::string_view prefix, bool anchored)
{
    // Unanchored, everything before the first match goes too: "/x/Data/a" with "Data" gives "a".
    size_t at = anchored ? (path.substr(0, prefix.size()) == prefix ? 0 : std::string_view::npos) : path.find(prefix);
    if (at == std::string_view::npos)
        return path;
    std::string_view rest = path.substr(at + prefix.size());
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    return rest;
}
