#pragma once
// What a header line may hold, and the header fields of a response. Header names are
// compared with ASCII case rules only, never the locale's.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A name is a token: at least one of the visible ASCII characters other than the separators
// ( ) < > @ , ; : \ " / [ ] ? = { } and space.
bool IsValidHeaderName(std::string_view name);
// A value holds no CR, LF or NUL: nothing a server would read as the end of the line.
bool IsValidHeaderValue(std::string_view value);

// Without leading and trailing spaces and tabs.
std::string TrimHeaderWhiteSpace(std::string_view text);

// The header fields of a response: names compared with ASCII case rules (A-Z as a-z, no other
// folding), so "content-type" and "Content-Type" are one field, kept under the spelling and in the
// place it came with first. A name is found through an index, so filling the fields takes time in
// proportion to their number, however many a hostile server sends. A field holds no CR, LF or
// NUL: each one given in a name or value is kept as a space, so the fields' text has exactly one
// line per field.
class HTTPHeaderFields
{
public:
    typedef std::pair<std::string, std::string> Field;

    // Replaces the value of an equal name, else adds the field.
    void Set(const std::string& name, const std::string& value);
    // Adds to the value of an equal name as "<old>, <new>", as HTTP allows for repeated fields,
    // else adds the field.
    void Add(const std::string& name, const std::string& value);
    // The value of the name in any letter case, or null.
    const std::string* Find(std::string_view name) const;
    // Continues the value of the field added last (a folded header line).
    void AppendToLast(std::string_view text);

    // "<name>: <value>\r\n" for every field, names in case-insensitive order.
    std::string ToText() const;
    // Sets the "<name>: <value>" lines of the text (LF, CR or CRLF line ends; the last line needs
    // none). Only the first colon of a line separates; text before a colon-less line break is
    // skipped; the value starts at the first non-white-space byte after the colon.
    void Parse(std::string_view text);

    std::vector<Field>::const_iterator begin() const { return m_Fields.begin(); }
    std::vector<Field>::const_iterator end() const { return m_Fields.end(); }
    size_t Size() const { return m_Fields.size(); }
    bool Empty() const { return m_Fields.empty(); }
    void Clear()
    {
        m_Fields.clear();
        m_Index.clear();
    }

private:
    Field* FindField(std::string_view name);
    void AddField(const std::string& name, const std::string& value);
    std::vector<Field> m_Fields;
    // The lower-cased name of every field, to its place in m_Fields.
    std::unordered_map<std::string, size_t> m_Index;
};
