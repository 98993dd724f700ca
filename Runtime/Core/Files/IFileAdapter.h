#pragma once
// Performs the file operations of an entry on an IFile that the entry carries, for files that no
// mounted handler serves (a block of memory wrapped as a file, an archive's input). Entries and
// their copies share the adapter; the last one to go destroys it, and with it the file when the
// adapter owns it.

#include "Runtime/Core/Files/FileAccessorHandler.h"
#include "Runtime/Core/Files/IFileEntryOperations.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"

#include <atomic>

class IFile;

class IFileAdapter : public IFileEntryOperations<FileAccessorHandler>
{
public:
    // Made with one reference, under the label.
    IFileAdapter(MemoryLabel label, IFile* file, bool ownsFile);
    ~IFileAdapter() override;

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the adapter (and an owned file).
    void Release();

    // The entry's file state becomes the adapter's file; true when that file is open. Closing
    // leaves the file itself open, so that other copies of the entry can still use it.
    bool Open(FileEntryData& entry, FilePermission permission) override;
    bool Close(FileEntryData& entry) override;
    UInt64 Size(FileEntryData& entry) override;

private:
    std::atomic<int> m_References;
    MemoryLabel m_Label;
    IFile* m_File;
    bool m_OwnsFile;
};

// Fills the entry so that its file operations go through an adapter (made under the label) over the
// open file. With ownsFile the file is destroyed (under the label) with the last copy of the entry.
void CreateFileEntryForFile(FileEntryData& entry, MemoryLabel label, IFile* file, bool ownsFile);
