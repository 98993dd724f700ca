/*
 * Opens the file, turns folders away, then reads until end of file or one byte past the bound; the
 * count reached picks the result. The error number is set only for kNotOpened.
 */
#include "Platform/Posix/BoundedFileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

BoundedFileRead ReadFileWithBound(const std::string& path, std::size_t bound, std::string& text, int& error)
{
    text.clear();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        error = errno;
        return BoundedFileRead::kNotOpened;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode))
    {
        ::close(descriptor);
        return BoundedFileRead::kFolder;
    }
    // Not waiting matters only for the open; with the flag cleared, reads from a pipe wait for its
    // writer.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    // With a bound of 4 the buffer holds 5: a fifth byte means over.
    text.assign(bound + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size())
    {
        const ssize_t got = ::read(descriptor, text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    text.resize(filled);
    return filled > bound ? BoundedFileRead::kOverBound : BoundedFileRead::kRead;
}
