/*
 * Matches paths against a prefix and names itself as the handler of its entries. Derived handlers
 * open an IFile, hand it over through AttachOpenFile and end it through DeleteEntryFile.
 */
#include "Runtime/Core/Files/PrefixedFileSystemHandler.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Paths/PathNameUtility.h"

#include <cstring>

PrefixedFileSystemHandler::PrefixedFileSystemHandler(const char* prefix) : m_Prefix(prefix)
{
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
}

bool PrefixedFileSystemHandler::ClaimsPath(const char* path)
{
    return std::strstr(path, m_Prefix.c_str()) != nullptr;
}

std::string PrefixedFileSystemHandler::ToAbsolute(const char* path)
{
    return AppendPathName(m_Prefix, path);
}

bool PrefixedFileSystemHandler::IsAbsolute(const char* path)
{
    // Compares only the prefix's length: for "mem:/x" the four characters "mem:".
    return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void PrefixedFileSystemHandler::ResolveEntry(FileEntryData& entry)
{
    entry.SetHandlers(this, this);
}

bool PrefixedFileSystemHandler::AttachOpenFile(FileEntryData& entry, IFile* file)
{
    entry.SetHandlers(this, this);
    entry.SetFile(file);
    entry.SetErrorCode(kFileErrorNone);
    return true;
}

bool PrefixedFileSystemHandler::DeleteEntryFile(FileEntryData& entry)
{
    IFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    ORVEX_DELETE(file, kMemFile);
    // Clearing the pointer makes a second call return false instead of deleting the file twice.
    entry.SetFile(nullptr);
    entry.SetErrorCode(kFileErrorNone);
    return true;
}
