/*
 * Lets an entry work on an IFile that already exists: Open and Close only attach and detach the
 * file in the entry, while the reference count decides when the adapter is destroyed.
 */
#include "Runtime/Core/Files/IFileAdapter.h"

#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/IFile.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

IFileAdapter::IFileAdapter(MemoryLabel label, IFile* file, bool ownsFile)
    : m_References(1), m_Label(label), m_File(file), m_OwnsFile(ownsFile)
{
}

void IFileAdapter::Release()
{
    // fetch_sub returns the old value, so 1 means that the last reference is gone. The
    // acquire-release order makes other threads' earlier work on the adapter visible before it is
    // destroyed.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ORVEX_DELETE(this, m_Label);
}

IFileAdapter::~IFileAdapter()
{
    if (m_OwnsFile)
        ORVEX_DELETE(m_File, m_Label);
}

bool IFileAdapter::Open(FileEntryData& entry, FilePermission)
{
    if (m_File == nullptr || !m_File->IsOpen())
    {
        entry.SetErrorCode(kFileErrorFailed);
        return false;
    }
    entry.SetFile(static_cast<IFile*>(m_File));
    entry.SetErrorCode(kFileErrorNone);
    return true;
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    entry.SetFile(nullptr);
    entry.SetErrorCode(kFileErrorNone);
    return true;
}

UInt64 IFileAdapter::Size(FileEntryData& entry)
{
    // The size is known also while the entry is closed.
    return m_File != nullptr ? m_File->Size() : 0;
}

void CreateFileEntryForFile(FileEntryData& entry, MemoryLabel label, IFile* file, bool ownsFile)
{
    IFileAdapter* adapter = ORVEX_NEW(IFileAdapter, label)(label, file, ownsFile);
    entry.SetAdapter(adapter);
    adapter->Release(); // the entry holds its own reference
    entry.SetFile(static_cast<IFile*>(file));
}
