#include "Runtime/Core/Files/IFileAdapter.h"

#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/IFile.h"
#include "Runtime/Core/Memory/Memory.h"

namespace IFileAdapterDetail
{
inline IFile* FileOf(const FileEntryData& entry)
{
    return static_cast<IFile*>(entry.GetFile());
}
}

IFileAdapter::IFileAdapter(MemoryLabel label, IFile* file, bool ownsFile)
    : m_References(1), m_Label(label), m_File(file), m_OwnsFile(ownsFile)
{
}

void IFileAdapter::Release()
{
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
    entry.SetFile(m_File);
    entry.SetErrorCode(kFileErrorNone);
    return true;
}

bool IFileAdapter::ReadAt(FileEntryData& entry, UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead)
{
    IFile* file = IFileAdapterDetail::FileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileEntryData& entry, UInt64 size, void* buffer, UInt64* bytesRead)
{
    IFile* file = IFileAdapterDetail::FileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileEntryData& entry, UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten)
{
    IFile* file = IFileAdapterDetail::FileOf(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool IFileAdapter::Write(FileEntryData& entry, UInt64 size, const void* data, UInt64* bytesWritten)
{
    IFile* file = IFileAdapterDetail::FileOf(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    entry.SetFile(nullptr);
    entry.SetErrorCode(kFileErrorNone);
    return true;
}

bool IFileAdapter::Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin)
{
    IFile* file = IFileAdapterDetail::FileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

UInt64 IFileAdapter::Position(FileEntryData& entry)
{
    IFile* file = IFileAdapterDetail::FileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool IFileAdapter::SetLength(FileEntryData& entry, UInt64 length)
{
    IFile* file = IFileAdapterDetail::FileOf(entry);
    return file != nullptr && file->SetLength(length);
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
    entry.SetFile(file);
}
