#include "Runtime/Objects/Serialize/BlockFileReader.h"

BlockFileReader::BlockFileReader(const std::string& path) : m_IsOpen(false)
{
    m_IsOpen = m_File.Open(path, kFilePermissionRead);
}

void BlockFileReader::Request(BlockReadCommand& command)
{
    command.status = BlockReadCommand::kPending;
    UInt64 bytesRead = 0;
    const bool read = m_IsOpen && m_File.ReadAt(command.offset, command.size, command.buffer, &bytesRead);
    command.status = read && bytesRead == command.size ? BlockReadCommand::kDone : BlockReadCommand::kFailed;
}

void BlockFileReader::Close()
{
    if (m_IsOpen)
        m_File.Close();
    m_IsOpen = false;
}
