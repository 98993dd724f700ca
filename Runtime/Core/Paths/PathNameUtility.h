#pragma once
// Path-name text helpers. Paths use '/' as their only separator; nothing here touches the disk.

#include <string>
#include <string_view>

// b when a is empty, a when b is empty, else a and b joined by exactly one '/'
// ("a/" + "/b" -> "a/b").
std::string AppendPathName(std::string_view a, std::string_view b);
// path when ext is empty, else path + "." + ext.
std::string AppendPathNameExtension(std::string_view path, std::string_view extension);

// The text after the last '.' that follows the last '/'; empty when there is none
// ("dir.v2/file" -> "", "file.tar.gz" -> "gz").
std::string GetPathNameExtension(std::string_view path);
// The path without that '.' and what follows it.
std::string DeletePathNameExtension(std::string_view path);

// The text after the last '/' (the whole path when there is none).
std::string GetLastPathNameComponent(std::string_view path);
// The path without its last component and the '/' run before it: "a/b/c" -> "a/b", "a/b/" -> "a",
// "a//b" -> "a", "/a" -> "/", "a" -> "", "///" -> "".
std::string DeleteLastPathNameComponent(std::string_view path);

// The path without its first character when it starts with exactly one '/'.
std::string StripLeadingSlash(std::string_view path);

// Turns every '\' into '/'.
void NormalizeSeparators(std::string& path);
void NormalizeSeparators(char* path);

// The rest of the path after the prefix (at the start when anchored, else after its first
// occurrence; the whole path when it is absent), with following '/' characters skipped.
std::string_view SkipPathPrefix(std::string_view path, std::string_view prefix, bool anchored);
