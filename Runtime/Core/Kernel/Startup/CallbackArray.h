#pragma once
// A fixed list of at most 64 functions of one signature, called in registration order. Engine
// events (GlobalCallbacks) and the module lists are built from it; the storage is a plain array so
// that static objects of any translation unit can register before the program's entry.
//   CallbackArray<bool> pauseChanged;
//   pauseChanged.Register(&OnPause);  pauseChanged.Invoke(true);  pauseChanged.Unregister(&OnPause);

#include "Runtime/Core/Kernel/BaseTypes.h"

namespace callback_array_detail
{
// Logs the refusal of a registration into a full array (kept out of line: it needs the log).
void ReportCallbackArrayFull();
}

template<typename... Args>
class CallbackArray
{
public:
    typedef void (*Function)(Args...);
    enum
    {
        kMaxCallback = 64
    };

    constexpr CallbackArray() : m_Callbacks{}, m_Count(0) {}

    // Appends the function. A full array logs "Callback registration failed. Increase kMaxCallback."
    // and keeps its entries; a null function is refused silently (calling it would crash).
    bool Register(Function function)
    {
        if (function == nullptr)
            return false;
        if (m_Count >= kMaxCallback)
        {
            callback_array_detail::ReportCallbackArrayFull();
            return false;
        }
        m_Callbacks[m_Count++] = function;
        return true;
    }

    // Removes the first slot holding the function and moves the later ones down; absent: no change.
    void Unregister(Function function)
    {
        for (UInt32 i = 0; i < m_Count; ++i)
        {
            if (m_Callbacks[i] != function)
                continue;
            for (UInt32 j = i + 1; j < m_Count; ++j)
                m_Callbacks[j - 1] = m_Callbacks[j];
            m_Callbacks[--m_Count] = nullptr;
            return;
        }
    }

    // Calls every function in order. The count is read again after each call, so a function that
    // registers another one has it called in the same pass.
    void Invoke(Args... args) const
    {
        for (UInt32 i = 0; i < m_Count; ++i)
            m_Callbacks[i](args...);
    }

    UInt32 GetCount() const { return m_Count; }
    Function operator[](UInt32 index) const { return m_Callbacks[index]; }

private:
    Function m_Callbacks[kMaxCallback];
    UInt32 m_Count;
};
