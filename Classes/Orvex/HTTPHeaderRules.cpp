/*
 * Checks header names and values, and keeps a response header list in which adding and finding
 * share one name comparison. A list filled only through AddResponseHeader therefore holds each
 * name once.
 */
#include "Classes/Orvex/HTTPHeaderRules.h"

#include "Runtime/Core/Strings/StringUtility.h"

#include <cstring>

namespace HTTPHeaderRulesDetail
{
bool EqualNames(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (ToLowerASCII(a[i]) != ToLowerASCII(b[i]))
            return false;
    }
    return true;
}
} // namespace HTTPHeaderRulesDetail

bool IsValidHeaderName(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name)
    {
        // Unsigned, so bytes from 128 up fail the upper bound whether or not char is signed. The
        // range test also stops NUL before strchr, which would match it as the end of its string.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr)
            return false;
    }
    return true;
}

bool IsValidHeaderValue(std::string_view value)
{
    // An empty value passes.
    for (char c : value)
    {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

std::string TrimHeaderWhiteSpace(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Text that is all blanks ends with begin equal to end and gives an empty string.
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return std::string(text.substr(begin, end - begin));
}

void AddResponseHeader(HeaderFieldList& headers, const std::string& name, const std::string& value)
{
    for (auto& field : headers)
    {
        if (HTTPHeaderRulesDetail::EqualNames(field.first, name))
        {
            field.second += ", " + value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

const std::string* FindResponseHeader(const HeaderFieldList& headers, std::string_view name)
{
    for (const auto& field : headers)
    {
        if (HTTPHeaderRulesDetail::EqualNames(field.first, name))
            return &field.second;
    }
    return nullptr;
}
