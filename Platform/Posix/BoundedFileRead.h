#pragma once
// Small text files that a person names (settings, scripted feeds), read whole but never more than a
// bound: one byte past it is read and the file refused, so a larger or endless file (/dev/zero) is
// never held. The file is opened without waiting, so a named pipe that no one writes to reads as
// empty instead of holding the caller forever; a pipe with a writer (a shell's process
// substitution) is read to its end.
//   std::string text;
//   int error = 0;
//   if (ReadFileWithBound(path, 1 << 20, text, error) == BoundedFileRead::kRead) ...

#include <cstddef>
#include <string>

enum class BoundedFileRead
{
    kRead,
    kNotOpened, // absent or unreadable: the error number says why
    kFolder,
    kOverBound,
};

BoundedFileRead ReadFileWithBound(const std::string& path, std::size_t bound, std::string& text, int& error);
