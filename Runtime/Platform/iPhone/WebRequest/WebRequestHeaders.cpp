#include "Runtime/Platform/iPhone/WebRequest/WebRequestHeaders.h"

#include "Runtime/Core/Strings/StringUtility.h"

namespace WebRequestHeadersDetail
{
bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}
} // namespace WebRequestHeadersDetail

bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
    {
        const unsigned char ca = static_cast<unsigned char>(ToLowerASCII(a[i]));
        const unsigned char cb = static_cast<unsigned char>(ToLowerASCII(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

void WebRequestHeaders::Set(const std::string& name, const std::string& value)
{
    Map::iterator it = m_Map.find(name);
    if (it != m_Map.end())
        it->second = value;
    else
        m_Map.emplace(name, value);
}

const std::string* WebRequestHeaders::Find(const std::string& name) const
{
    Map::const_iterator it = m_Map.find(name);
    return it != m_Map.end() ? &it->second : nullptr;
}

std::string WebRequestHeaders::ToText() const
{
    std::string text;
    for (const auto& entry : m_Map)
    {
        text += entry.first;
        text += ": ";
        text += entry.second;
        text += "\r\n";
    }
    return text;
}

void WebRequestHeaders::Parse(std::string_view text)
{
    using namespace WebRequestHeadersDetail;
    bool allWhiteSpace = true;
    for (char c : text)
    {
        if (!IsWhiteSpace(c))
        {
            allWhiteSpace = false;
            break;
        }
    }
    if (allWhiteSpace)
        return;

    size_t start = 0;
    const size_t end = text.size();
    while (start < end)
    {
        // Find the colon; a line break before it moves the start there.
        size_t colon = std::string_view::npos;
        for (size_t i = start; i < end; ++i)
        {
            if (text[i] == ':')
            {
                colon = i;
                break;
            }
            if (i > start && IsLineBreak(text[i]))
                start = i;
        }
        while (start < end && IsLineBreak(text[start]))
            ++start;
        if (colon == std::string_view::npos || colon < start)
            return;
        const std::string name(text.substr(start, colon - start));
        size_t lineEnd = colon + 1;
        while (lineEnd < end && !IsLineBreak(text[lineEnd]))
            ++lineEnd;
        size_t valueStart = colon + 1;
        while (valueStart < lineEnd && IsWhiteSpace(text[valueStart]))
            ++valueStart;
        Set(name, std::string(text.substr(valueStart, lineEnd - valueStart)));
        start = lineEnd;
        while (start < end && IsLineBreak(text[start]))
            ++start;
    }
}
