#include "Runtime/Platform/iPhone/Shell/NativeMessageQueue.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ComponentQueries.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <utility>

namespace NativeMessageQueueDetail
{
const int kMaxArgumentNesting = 10;
// Main thread only.
int s_ArgumentNesting = 0;

const CommonScriptingClasses* CommonClasses()
{
    const MonoManager* mono = dynamic_cast<const MonoManager*>(PeekManagerTable(kMonoManagerSlot));
    return mono != nullptr ? &mono->GetCommonClasses() : nullptr;
}

struct NestingScope
{
    NestingScope() { ++s_ArgumentNesting; }
    ~NestingScope() { --s_ArgumentNesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};
} // namespace NativeMessageQueueDetail

ScriptMessageArgument ScriptMessageArgument::Int(SInt32 value)
{
    ScriptMessageArgument argument;
    argument.kind = kInt;
    argument.intValue = value;
    return argument;
}

ScriptMessageArgument ScriptMessageArgument::Float(float value)
{
    ScriptMessageArgument argument;
    argument.kind = kFloat;
    argument.floatValue = value;
    return argument;
}

ScriptMessageArgument ScriptMessageArgument::String(std::string value)
{
    ScriptMessageArgument argument;
    argument.kind = kString;
    argument.stringValue = std::move(value);
    return argument;
}

ScriptMessageArgument ScriptMessageArgument::Array(std::vector<ScriptMessageArgument> elements)
{
    ScriptMessageArgument argument;
    argument.kind = kArray;
    argument.elements = std::move(elements);
    return argument;
}

NativeMessageQueue& GetNativeMessageQueue()
{
    // Never destroyed: a producer thread may queue while the process ends.
    static NativeMessageQueue* s_Queue = new NativeMessageQueue();
    return *s_Queue;
}

void QueueScriptMessage(NativeMessageQueue& queue, const char* objectName, const char* methodName,
                        const ScriptMessageArgument& argument)
{
    QueuedScriptMessage message;
    message.objectName = objectName != nullptr ? objectName : "";
    message.methodName = methodName != nullptr ? methodName : "";
    message.argument = argument;
    ScopedMutexLock lock(queue.mutex);
    queue.messages.push_back(std::move(message));
}

ScriptingObjectPtr ConvertMessageArgument(const ScriptMessageArgument& argument)
{
    using namespace NativeMessageQueueDetail;
    NestingScope nesting;
    if (s_ArgumentNesting > kMaxArgumentNesting)
        return nullptr;
    const CommonScriptingClasses* classes = CommonClasses();
    if (classes == nullptr)
        return nullptr;
    switch (argument.kind)
    {
        case ScriptMessageArgument::kInt: return ScriptingValueBox(classes->systemInt32, &argument.intValue);
        case ScriptMessageArgument::kFloat: return ScriptingValueBox(classes->systemSingle, &argument.floatValue);
        case ScriptMessageArgument::kString:
            return ScriptingObjectPtr(
                ScriptingStringNewLen(argument.stringValue.data(), SInt32(argument.stringValue.size())));
        case ScriptMessageArgument::kArray:
        {
            const SInt32 count = SInt32(argument.elements.size());
            ScriptingArrayPtr array = ScriptingArrayNew(classes->systemObject, count);
            if (array == nullptr)
                return nullptr;
            for (SInt32 i = 0; i < count; ++i)
                ScriptingArraySetElement(array, i, ConvertMessageArgument(argument.elements[size_t(i)]));
            return ScriptingObjectPtr(array);
        }
        default: return nullptr;
    }
}

void DeliverQueuedMessages(NativeMessageQueue& queue)
{
    ScopedMutexLock lock(queue.mutex);
    if (queue.messages.empty())
        return;
    // The count is read again for each message: a script may queue more during delivery.
    for (size_t i = 0; i < queue.messages.size(); ++i)
    {
        // Copies: queuing during delivery may move the list.
        const std::string objectName = queue.messages[i].objectName;
        const std::string methodName = queue.messages[i].methodName;
        Transform* transform = FindGameObjectByPath(objectName.c_str());
        if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", objectName.c_str());
            continue;
        }
        ScriptingObjectPtr argument = ConvertMessageArgument(queue.messages[i].argument);
        if (!SendMessageToGameObject(transform->GetGameObject(), methodName.c_str(), argument))
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", objectName.c_str(),
                         methodName.c_str());
    }
    queue.messages.clear();
}
