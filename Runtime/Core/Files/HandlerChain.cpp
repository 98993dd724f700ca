#include "Runtime/Core/Files/HandlerChain.h"

#include "Runtime/Core/Files/FileEntryData.h"

void HandlerChain::AddHandler(FileSystemHandler* handler)
{
    if (handler != nullptr)
        m_Handlers.push_back(handler);
}

template<typename Operation>
bool HandlerChain::AnyHandler(Operation operation)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if (operation(**it))
            return true;
    }
    return false;
}

FileSystemHandler* HandlerChain::HandlerWithEntry(FileEntryData& entry)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if ((*it)->Exists(entry))
            return *it;
    }
    return nullptr;
}

bool HandlerChain::Open(FileEntryData& entry, FilePermission permission)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Open(entry, permission); });
}

UInt64 HandlerChain::Size(FileEntryData& entry)
{
    FileSystemHandler* handler = HandlerWithEntry(entry);
    return handler != nullptr ? handler->Size(entry) : 0;
}

bool HandlerChain::ClaimsPath(const char* path)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.ClaimsPath(path); });
}

std::string HandlerChain::ToAbsolute(const char* path)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        std::string absolute = (*it)->ToAbsolute(path);
        if (absolute != path)
            return absolute;
    }
    return path;
}

bool HandlerChain::IsAbsolute(const char* path)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.IsAbsolute(path); });
}

void HandlerChain::ResolveEntry(FileEntryData& entry)
{
    entry.SetHandlers(this, this);
}

bool HandlerChain::ParentDirectory(const char* path, std::string& parent)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.ParentDirectory(path, parent); });
}

const char* HandlerChain::FileName(const char* path)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if (const char* name = (*it)->FileName(path))
            return name;
    }
    return nullptr;
}

bool HandlerChain::IsDirectory(FileEntryData& entry)
{
    FileSystemHandler* handler = HandlerWithEntry(entry);
    return handler != nullptr && handler->IsDirectory(entry);
}

bool HandlerChain::IsSymbolicLink(FileEntryData& entry)
{
    FileSystemHandler* handler = HandlerWithEntry(entry);
    return handler != nullptr && handler->IsSymbolicLink(entry);
}

DateTime HandlerChain::GetModificationTime(FileEntryData& entry)
{
    FileSystemHandler* handler = HandlerWithEntry(entry);
    return handler != nullptr ? handler->GetModificationTime(entry) : DateTime();
}

bool HandlerChain::IsInUse(FileEntryData& entry)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.IsInUse(entry); });
}

bool HandlerChain::SetFlags(FileEntryData& entry, UInt32 mask, UInt32 value)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.SetFlags(entry, mask, value); });
}

bool HandlerChain::CreateFile(FileEntryData& entry)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.CreateFile(entry); });
}

bool HandlerChain::CreateDirectory(FileEntryData& entry)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.CreateDirectory(entry); });
}

bool HandlerChain::Delete(FileEntryData& entry, bool recursive)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Delete(entry, recursive); });
}

bool HandlerChain::ResolveLink(FileEntryData& entry, FileEntryData& target)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.ResolveLink(entry, target); });
}

bool HandlerChain::Lock(FileEntryData& entry, FileLockMode mode)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Lock(entry, mode); });
}

bool HandlerChain::Copy(FileEntryData& from, FileEntryData& to)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Copy(from, to); });
}

bool HandlerChain::Move(FileEntryData& from, FileEntryData& to)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Move(from, to); });
}

bool HandlerChain::Enumerate(FileEntryData& entry, std::vector<FileSystemEntry>& results, bool recursive, UInt32 filter)
{
    bool any = false;
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
        any = (*it)->Enumerate(entry, results, recursive, filter) || any;
    return any;
}

bool HandlerChain::Exists(FileEntryData& entry)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Exists(entry); });
}
