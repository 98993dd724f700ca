#pragma once
// What a header line may hold, and the response header list of a connection. Header names are
// compared with ASCII case rules only, never the locale's.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A name is a token: at least one of the visible ASCII characters other than the separators
// ( ) < > @ , ; : \ " / [ ] ? = { } and space.
bool IsValidHeaderName(std::string_view name);
// A value holds no CR, LF or NUL: nothing a server would read as the end of the line.
bool IsValidHeaderValue(std::string_view value);

// Without leading and trailing spaces and tabs.
std::string TrimHeaderWhiteSpace(std::string_view text);

typedef std::vector<std::pair<std::string, std::string>> HeaderFieldList;
// Adds a field; a name already there (in any letter case) keeps its place and its first spelling,
// and its value becomes "<old>, <new>", as HTTP allows for repeated fields.
void AddResponseHeader(HeaderFieldList& headers, const std::string& name, const std::string& value);
// The value of the field of that name in any letter case, or null.
const std::string* FindResponseHeader(const HeaderFieldList& headers, std::string_view name);
