#pragma once
// The response headers of a web request: names compared with ASCII case rules (A-Z as a-z, no
// other folding), so "content-type" and "Content-Type" are one header, kept under the spelling
// that came first. Filled from the connection's header text and turned back into text.

#include <map>
#include <string>
#include <string_view>

struct HeaderNameLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

class WebRequestHeaders
{
public:
    typedef std::map<std::string, std::string, HeaderNameLess> Map;

    // Replaces the value of an equal name (keeping its first spelling), else adds the pair.
    void Set(const std::string& name, const std::string& value);
    // The value of the name in any letter case, or null.
    const std::string* Find(const std::string& name) const;
    // "<name>: <value>\r\n" for every entry, in name order.
    std::string ToText() const;
    // Adds the "<name>: <value>" lines of the text (LF, CR or CRLF line ends; the last line needs
    // none). Only the first colon of a line separates; text before a colon-less line break is
    // skipped; the value starts at the first non-white-space byte after the colon.
    void Parse(std::string_view text);

    const Map& GetMap() const { return m_Map; }
    size_t Size() const { return m_Map.size(); }
    void Clear() { m_Map.clear(); }

private:
    Map m_Map;
};
