#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"

#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace log_once
{
typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char, kMemUtility>> Text;

struct Message
{
    int instanceID;
    UInt32 mode;
    Text text;
};

struct MessageProbe
{
    int instanceID;
    UInt32 mode;
    std::string_view text;
};

// Instance ID, then mode, then the text byte-wise (a prefix first); transparent, so a lookup
// needs no copy of the text.
struct MessageLess
{
    typedef void is_transparent;

    template<typename A, typename B>
    bool operator()(const A& a, const B& b) const
    {
        return std::forward_as_tuple(a.instanceID, a.mode, std::string_view(a.text)) <
               std::forward_as_tuple(b.instanceID, b.mode, std::string_view(b.text));
    }
};

typedef std::set<Message, MessageLess, LabelledAllocator<Message, kMemUtility>> MessageSet;

RuntimeStatic<MessageSet> s_LogMessages("LogMessages", "Log", kMemUtility, kRuntimeStaticCreateOnRuntimeInitialize);
}

void LogOnce(const char* message, UInt32 mode, int instanceID)
{
    if (message == nullptr)
        message = "";
    if (log_once::MessageSet* messages = log_once::s_LogMessages.GetIfExists())
    {
        log_once::MessageProbe probe{instanceID, mode, message};
        auto found = messages->lower_bound(probe);
        if (found != messages->end() && !log_once::MessageLess()(probe, *found))
            return;
        messages->emplace_hint(found, log_once::Message{instanceID, mode, log_once::Text(message)});
    }
    LogEntryToConsole(message, 0, "", 0, mode, instanceID);
}

void ClearLogOnceMessages()
{
    if (log_once::MessageSet* messages = log_once::s_LogMessages.GetIfExists())
        messages->clear();
}
