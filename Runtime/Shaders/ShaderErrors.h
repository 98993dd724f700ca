#pragma once
// The problems found while a shader's text is parsed and built: errors and warnings with the line
// they were found at (-1 when none). Kept ordered (errors first, then by line, then by text) and
// each one once, so that a message repeated by every pass of a shader is reported once.
//
//   ShaderErrors errors;
//   errors.AddError("syntax error", 12, false);
//   if (errors.HasErrors()) ...

#include <set>
#include <string>

class ShaderErrors
{
public:
    struct Entry
    {
        std::string message;
        int line;
        bool warning;

        bool operator<(const Entry& other) const;
    };
    typedef std::set<Entry> EntrySet;

    void AddError(const std::string& message, int line, bool warning);
    // Some entry is not a warning.
    bool HasErrors() const;
    void Clear() { m_Entries.clear(); }
    const EntrySet& GetEntries() const { return m_Entries; }
    // The entry with exactly this message, null when none.
    const Entry* Find(const std::string& message) const;

private:
    EntrySet m_Entries;
};
