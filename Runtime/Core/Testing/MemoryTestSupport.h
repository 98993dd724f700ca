#pragma once
// Test helpers of the memory system: capturing its messages and making the system allocator fail.
// Both act on the calling thread only.

#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"

#include <cstdlib>
#include <string>
#include <vector>

// Records the memory system's log entries (with their mode flags) and console prints (mode 0)
// instead of printing them, for the life of the object.
class CapturedMemoryMessages
{
public:
    struct Message
    {
        std::string text;
        UInt32 mode;
    };

    CapturedMemoryMessages() : m_Outer(s_Current)
    {
        s_Current = this;
        m_PreviousHook = SetMemoryMessageHookForCurrentThread(&Capture);
    }
    ~CapturedMemoryMessages()
    {
        SetMemoryMessageHookForCurrentThread(m_PreviousHook);
        s_Current = m_Outer;
    }
    CapturedMemoryMessages(const CapturedMemoryMessages&) = delete;
    CapturedMemoryMessages& operator=(const CapturedMemoryMessages&) = delete;

    const std::vector<Message>& GetMessages() const { return m_Messages; }
    size_t Count(const std::string& text, UInt32 mode) const
    {
        size_t count = 0;
        for (const Message& message : m_Messages)
            if (message.text == text && message.mode == mode)
                ++count;
        return count;
    }

private:
    static void Capture(const char* text, UInt32 mode) { s_Current->m_Messages.push_back(Message{text, mode}); }

    static inline thread_local CapturedMemoryMessages* s_Current = nullptr;
    CapturedMemoryMessages* m_Outer;
    MemoryMessageHook m_PreviousHook;
    std::vector<Message> m_Messages;
};

// Makes the low-level allocator refuse requests of at least failFrom bytes (0: every request) and
// records the pauses it would sleep, for the life of the object (one at a time).
class FailingLowLevelAllocator
{
public:
    explicit FailingLowLevelAllocator(size_t failFrom = 0) : m_FailFrom(failFrom)
    {
        s_Current = this;
        LowLevelAllocator::SetHooksForCurrentThread(&kHooks);
    }
    ~FailingLowLevelAllocator()
    {
        LowLevelAllocator::SetHooksForCurrentThread(nullptr);
        s_Current = nullptr;
    }
    FailingLowLevelAllocator(const FailingLowLevelAllocator&) = delete;
    FailingLowLevelAllocator& operator=(const FailingLowLevelAllocator&) = delete;

    const std::vector<double>& GetSleeps() const { return m_Sleeps; }
    int GetRefusedCount() const { return m_Refused; }

private:
    static bool Refuse(size_t size)
    {
        if (size < s_Current->m_FailFrom)
            return false;
        ++s_Current->m_Refused;
        return true;
    }
    static void* Malloc(size_t size) { return Refuse(size) ? nullptr : std::malloc(size); }
    static void* Realloc(void* block, size_t size) { return Refuse(size) ? nullptr : std::realloc(block, size); }
    static void Sleep(double seconds) { s_Current->m_Sleeps.push_back(seconds); }

    static constexpr LowLevelAllocatorHooks kHooks = {&Malloc, &Realloc, nullptr, &Sleep};
    static inline thread_local FailingLowLevelAllocator* s_Current = nullptr;
    size_t m_FailFrom;
    std::vector<double> m_Sleeps;
    int m_Refused = 0;
};
