/*
 * Makes a list of handlers act as one, walking m_Handlers from back to front so that a later
 * handler takes precedence over an earlier one. Yes/no operations go through AnyHandler and end at
 * the first true. Size, time and type queries first pick a handler by Exists, through
 * HandlerWithEntry, and then ask that one alone. Enumerate does not stop early, because it gathers
 * from the whole list.
 */
#include "Runtime/Core/Files/HandlerChain.h"

#include "Runtime/Core/Files/FileEntryData.h"

// The order of calls sets the priority: after adding A and then B, B is asked first. Null is
// dropped here because the loops dereference the pointers unchecked. The class never deletes a
// handler, so each must outlive its use through the chain.
void HandlerChain::AddHandler(FileSystemHandler* handler)
{
    if (handler != nullptr)
        m_Handlers.push_back(handler);
}

template<typename Operation>
bool HandlerChain::AnyHandler(Operation operation)
{
    // The index is unsigned, so it is tested before it is decremented: two handlers give 1, then
    // 0, and an empty list ends at once with false.
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (operation(*m_Handlers[i]))
            return true;
    }
    return false;
}

// A size of 0 or a false from IsDirectory cannot tell "no" from "not here", so callers choose the
// handler by existence instead of by the answer.
FileSystemHandler* HandlerChain::HandlerWithEntry(FileEntryData& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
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
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        std::string absolute = m_Handlers[i]->ToAbsolute(path);
        // Compares the text, not the pointers. A handler that returns the path unchanged counts as
        // having no answer, and the next one is asked.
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
    // The entry is bound to the chain, not to one of its handlers, so the choice is made anew by
    // each later operation until an open succeeds.
    entry.SetHandlers(this, this);
}

bool HandlerChain::ParentDirectory(const char* path, std::string& parent)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.ParentDirectory(path, parent); });
}

const char* HandlerChain::FileName(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (const char* name = m_Handlers[i]->FileName(path))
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

// Ends at the first success: when two handlers hold the same path, one call removes it from one of
// them.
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

bool HandlerChain::Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>& results, bool recursive,
                             UInt32 filter)
{
    bool any = false;
    // The call stands to the left of || so that it runs even when any is already true; the other
    // way round, the first success would skip the remaining handlers. Nothing here removes a path
    // that two handlers both list.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        any = m_Handlers[i]->Enumerate(entry, results, recursive, filter) || any;
    return any;
}

bool HandlerChain::Exists(FileEntryData& entry)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Exists(entry); });
}

bool HandlerChain::IsSameFile(FileEntryData& a, FileEntryData& b)
{
    FileSystemHandler* handler = HandlerWithEntry(a);
    // Entries found in different handlers are different files without further questions. The null
    // test comes first, since two missing entries would otherwise compare equal as null handlers.
    return handler != nullptr && handler == HandlerWithEntry(b) && handler->IsSameFile(a, b);
}
