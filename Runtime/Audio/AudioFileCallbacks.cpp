/*
 * Serves the mixer's file access from a single data folder held in s_DataFolder, which has to be
 * set before a name can resolve. An open turns the name into a checked path, measures the file and
 * hands back a heap-allocated AudioFile as the handle. Read and seek work on that handle's stream,
 * and close ends both the stream and the handle.
 */
#include "Runtime/Audio/AudioFileCallbacks.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace
{
std::string s_DataFolder;

struct AudioFile
{
    std::FILE* file = nullptr;
};
}

void SetAudioDataFolder(const std::string& folder)
{
    s_DataFolder = folder;
}

const std::string& GetAudioDataFolder()
{
    return s_DataFolder;
}

bool ResolveAudioResourcePath(const char* name, std::string& path)
{
    namespace fs = std::filesystem;
    if (name == nullptr || name[0] == '\0' || s_DataFolder.empty())
        return false;
    const fs::path relative(name);
    // Joining an absolute path to the root would replace the root, and a drive-relative name such
    // as "C:a.bin" on Windows could do the same.
    if (relative.is_absolute() || relative.has_root_name())
        return false;
    // The test is on the name as written, so "sounds/../a.bin" is refused although it would end
    // inside the folder.
    for (const fs::path& part : relative)
        if (part == "..")
            return false;
    std::error_code error;
    const fs::path root = fs::weakly_canonical(fs::path(s_DataFolder), error);
    if (error)
        return false;
    // Links are followed before the containment check, so none can point outside.
    const fs::path resolved = fs::weakly_canonical(root / relative, error);
    if (error)
        return false;
    // Comparing whole components keeps a sibling out: "/x/Database/a" shares the text "/x/Data"
    // but differs at its second name.
    auto r = root.begin();
    auto p = resolved.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == resolved.end() || *p != *r)
            return false;
    path = resolved.string();
    return true;
}

FMOD_RESULT FMODFileOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    if (handle == nullptr || filesize == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *handle = nullptr;
    std::string path;
    if (!ResolveAudioResourcePath(name, path))
        return FMOD_ERR_FILE_NOTFOUND;
    // The caller owns this object through the handle until FMODFileClose; the failure paths below
    // free it themselves.
    auto* file = new (std::nothrow) AudioFile;
    if (file == nullptr)
        return FMOD_ERR_MEMORY;
    file->file = std::fopen(path.c_str(), "rb");
    if (file->file == nullptr || std::fseek(file->file, 0, SEEK_END) != 0)
    {
        if (file->file != nullptr)
            std::fclose(file->file);
        delete file;
        return FMOD_ERR_FILE_NOTFOUND;
    }
    const long size = std::ftell(file->file);
    std::fseek(file->file, 0, SEEK_SET);
    *filesize = static_cast<unsigned int>(size < 0 ? 0 : size);
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT FMODFileClose(void* handle, void*)
{
    auto* file = static_cast<AudioFile*>(handle);
    if (file == nullptr)
        return FMOD_ERR_FILE_BAD;
    // The handle is deleted even when fclose fails, because the stream can't be used after that
    // call either way.
    const bool closed = std::fclose(file->file) == 0;
    delete file;
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT FMODFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    auto* file = static_cast<AudioFile*>(handle);
    if (file == nullptr)
        return FMOD_ERR_INTERNAL;
    const std::size_t got = std::fread(buffer, 1, sizebytes, file->file);
    if (bytesread != nullptr)
        *bytesread = static_cast<unsigned int>(got);
    // A short count can mean an error or the end of the file, so the error flag is checked first.
    if (std::ferror(file->file))
        return FMOD_ERR_FILE_BAD;
    return got < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT FMODFileSeek(void* handle, unsigned int pos, void*)
{
    auto* file = static_cast<AudioFile*>(handle);
    if (file == nullptr)
        return FMOD_ERR_INTERNAL;
    return std::fseek(file->file, static_cast<long>(pos), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}
