#include "Runtime/Objects/Serialize/BlockFileReader.h"

#include "Runtime/Core/Files/Async/AsyncReadManager.h"

BlockFileReader::BlockFileReader(const std::string& path)
    : m_Path(path.c_str()), m_FileOpened(false), m_OpenTried(false), m_UsedManager(false)
{
}

void BlockFileReader::Request(AsyncReadCommand& command)
{
    if (command.path != m_Path)
        command.path = m_Path;
    command.kind = kAsyncReadBytes;
    if (GetAsyncReadManager() != nullptr)
    {
        m_UsedManager = true;
        AsyncReadManagerRequest(command);
    }
    else
        ReadInPlace(command);
}

void BlockFileReader::WaitDone(AsyncReadCommand& command)
{
    if (command.IsPending())
        AsyncReadManagerWaitDone(command);
}

void BlockFileReader::ReadInPlace(AsyncReadCommand& command)
{
    if (!m_OpenTried)
    {
        m_OpenTried = true;
        m_FileOpened = m_File.Open(m_Path.c_str(), kFilePermissionRead);
    }
    UInt64 bytesRead = 0;
    const bool read = m_FileOpened && m_File.ReadAt(command.offset, command.size, command.buffer, &bytesRead);
    command.CompleteInPlace(read && bytesRead == command.size);
}

void BlockFileReader::Close()
{
    if (m_UsedManager)
        AsyncReadManagerCloseFile(m_Path.c_str());
    m_UsedManager = false;
    if (m_FileOpened)
        m_File.Close();
    m_FileOpened = false;
    m_OpenTried = false;
}
