/*
 * Keeps messages in a std::set compared by all three fields, so an exact repeat is dropped on
 * insertion.
 */
#include "Runtime/Shaders/ShaderErrors.h"

#include <tuple>

bool ShaderErrors::Entry::operator<(const Entry& other) const
{
    return std::tie(warning, line, message) < std::tie(other.warning, other.line, other.message);
}

void ShaderErrors::AddError(const std::string& message, int line, bool warning)
{
    m_Entries.insert(Entry{message, line, warning});
}

bool ShaderErrors::HasErrors() const
{
    // False orders before true, so an error, if there is one, is the first entry.
    return !m_Entries.empty() && !m_Entries.begin()->warning;
}

const ShaderErrors::Entry* ShaderErrors::Find(const std::string& message) const
{
    for (const Entry& entry : m_Entries)
    {
        if (entry.message == message)
            return &entry;
    }
    return nullptr;
}
