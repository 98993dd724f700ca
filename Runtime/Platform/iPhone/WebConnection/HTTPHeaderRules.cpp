/*
 * Checks and cleans header text, and keeps a response's fields in a vector in order of arrival,
 * with a hash index from the lower-cased name to the place in the vector. Every lookup goes
 * through FindField and every new field through AddField, which keep the two containers in step.
 * Text is cleaned of line ends on its way in, so ToText can join the fields without checking them
 * again. Parse reads such text back and stores each line through Set.
 */
#include "Runtime/Platform/iPhone/WebConnection/HTTPHeaderRules.h"

#include "Runtime/Core/Kernel/AsciiCase.h"

#include <algorithm>
#include <cstring>

namespace HTTPHeaderRulesDetail
{
// Written out so that no locale changes the set. It is wider than the spaces and tabs that
// TrimHeaderWhiteSpace removes, and it includes both line breaks.
bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

std::string LowerCaseName(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        c = ToLowerASCII(c);
    return lower;
}

// A strict order, as std::sort needs: equal names give false both ways. When one name begins the
// other, the shorter comes first: "Accept" and "accept-encoding" agree over 6 characters, then 6 <
// 15 decides.
bool NameLess(const std::string& a, const std::string& b)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
    {
        // Compared as unsigned, so bytes from 128 up sort after ASCII even where char is signed.
        const unsigned char ca = static_cast<unsigned char>(ToLowerASCII(a[i]));
        const unsigned char cb = static_cast<unsigned char>(ToLowerASCII(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

// A field as it is kept: each CR, LF and NUL a server sent inside a line becomes a space, so
// that no reader of the fields' text finds a line end (and a header) the server did not send.
std::string WithoutLineEnds(std::string_view text)
{
    std::string kept(text);
    for (char& c : kept)
    {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }
    return kept;
}
} // namespace HTTPHeaderRulesDetail

bool IsValidHeaderName(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        // The range test has to come first: strchr also finds the terminating NUL, and the
        // unsigned copy puts bytes from 128 up at or above 127 instead of below zero.
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr)
            return false;
    }
    return true;
}

bool IsValidHeaderValue(std::string_view value)
{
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
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// The pointer leads into m_Fields, so it holds only until the next field is added or the fields
// are cleared.
HTTPHeaderFields::Field* HTTPHeaderFields::FindField(std::string_view name)
{
    const auto found = m_Index.find(HTTPHeaderRulesDetail::LowerCaseName(name));
    return found != m_Index.end() ? &m_Fields[found->second] : nullptr;
}

void HTTPHeaderFields::AddField(const std::string& name, const std::string& value)
{
    // The size before the append is the place the new field will get, so this line must stay ahead
    // of the append. Callers look the name up first, since emplace would leave an existing entry
    // as it is.
    m_Index.emplace(HTTPHeaderRulesDetail::LowerCaseName(name), m_Fields.size());
    m_Fields.emplace_back(name, value);
}

void HTTPHeaderFields::Set(const std::string& name, const std::string& value)
{
    using HTTPHeaderRulesDetail::WithoutLineEnds;
    // Cleaned before the lookup, so the name is searched for in the form it is stored in;
    // otherwise "A\rB" would miss the field kept as "A B".
    const std::string kept = WithoutLineEnds(name);
    if (Field* field = FindField(kept))
        field->second = WithoutLineEnds(value);
    else
        AddField(kept, WithoutLineEnds(value));
}

void HTTPHeaderFields::Add(const std::string& name, const std::string& value)
{
    using HTTPHeaderRulesDetail::WithoutLineEnds;
    const std::string kept = WithoutLineEnds(name);
    if (Field* field = FindField(kept))
    {
        field->second += ", ";
        field->second += WithoutLineEnds(value);
    }
    else
        AddField(kept, WithoutLineEnds(value));
}

const std::string* HTTPHeaderFields::Find(std::string_view name) const
{
    // FindField only reads; the cast saves a second const version, and the result is const again.
    Field* field = const_cast<HTTPHeaderFields*>(this)->FindField(name);
    return field != nullptr ? &field->second : nullptr;
}

void HTTPHeaderFields::AppendToLast(std::string_view text)
{
    // No separator is put in, so the text must bring its own. Without a field there is nothing to
    // continue and the text is dropped.
    if (!m_Fields.empty())
        m_Fields.back().second += HTTPHeaderRulesDetail::WithoutLineEnds(text);
}

std::string HTTPHeaderFields::ToText() const
{
    // Pointers are sorted instead of the fields, because moving the fields would make the places
    // in m_Index wrong.
    std::vector<const Field*> ordered;
    ordered.reserve(m_Fields.size());
    for (const Field& field : m_Fields)
        ordered.push_back(&field);
    std::sort(ordered.begin(), ordered.end(),
              [](const Field* a, const Field* b) { return HTTPHeaderRulesDetail::NameLess(a->first, b->first); });
    std::string text;
    for (const Field* field : ordered)
    {
        text += field->first;
        text += ": ";
        text += field->second;
        text += "\r\n";
    }
    return text;
}

void HTTPHeaderFields::Parse(std::string_view text)
{
    using namespace HTTPHeaderRulesDetail;
    if (std::all_of(text.begin(), text.end(), IsWhiteSpace))
        return;

    size_t start = 0;
    const size_t end = text.size();
    while (start < end)
    {
        // Find the colon; a line break before it moves the start there.
        size_t colon = std::string_view::npos;
        // For "junk\nA: 1" the break at 4 moves the start there and the colon is found at 6; the
        // loop below then steps the start to 5, which leaves the name "A".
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
        // Later colons stay in the value: "Host: a:80" gives "a:80". The line's end also bounds
        // the white-space skip below, so an empty value does not run on into the next line.
        while (lineEnd < end && !IsLineBreak(text[lineEnd]))
            ++lineEnd;
        // A NUL is kept as a space, so it is skipped with the white space before the value.
        size_t valueStart = colon + 1;
        while (valueStart < lineEnd && (IsWhiteSpace(text[valueStart]) || text[valueStart] == '\0'))
            ++valueStart;
        // A name repeated in the text keeps its first place but takes the last value.
        Set(name, std::string(text.substr(valueStart, lineEnd - valueStart)));
        start = lineEnd;
        while (start < end && IsLineBreak(text[start]))
            ++start;
    }
}
