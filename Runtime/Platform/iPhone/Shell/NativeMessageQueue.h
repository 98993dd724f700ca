#pragma once
// Messages from native code to scripts: code that is not on the main thread, or that must not call
// scripts itself, queues a message naming a game object, a method and one argument; once per frame,
// at the player loop's stage for native messages, the queue is delivered on the main thread: the
// game object is found by its path, the method is called on its script components with the
// argument as a script object, and the queue is emptied, whether or not the messages arrived.
//
//   ScriptMessageArgument value = ScriptMessageArgument::Int(3);
//   QueueScriptMessage(GetNativeMessageQueue(), "Map/Markers", "OnPlacesLoaded", value);
//
// Producers may run on any thread: the queue's mutex guards it, and delivery holds it for the whole
// pass (a producer waits until the frame's messages are delivered; a script that queues a message
// during delivery, on the main thread, has it delivered in the same pass).

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Mono/ScriptingHandles.h"

#include <string>
#include <vector>

struct ScriptMessageArgument
{
    enum Kind : SInt32
    {
        kNone = 0,
        kInt = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    // Any other kind arrives as null.
    SInt32 kind = kNone;
    SInt32 intValue = 0;
    float floatValue = 0.0F;
    // UTF-8 bytes.
    std::string stringValue;
    std::vector<ScriptMessageArgument> elements;

    static ScriptMessageArgument Int(SInt32 value);
    static ScriptMessageArgument Float(float value);
    static ScriptMessageArgument String(std::string value);
    static ScriptMessageArgument Array(std::vector<ScriptMessageArgument> elements);
};

struct QueuedScriptMessage
{
    std::string objectName;
    std::string methodName;
    ScriptMessageArgument argument;
};

struct NativeMessageQueue
{
    Mutex mutex;
    std::vector<QueuedScriptMessage> messages;
};

// The process's queue, made on first use and kept for the process.
NativeMessageQueue& GetNativeMessageQueue();
// Copies the message into the queue (null names count as empty).
void QueueScriptMessage(NativeMessageQueue& queue, const char* objectName, const char* methodName,
                        const ScriptMessageArgument& argument);
// Delivers every message in order and empties the queue. A missing game object prints
// "SendMessage: object %s not found!\n", one without a receiver "SendMessage: object %s does not
// have receiver for function %s!\n"; either way the next message is delivered.
void DeliverQueuedMessages(NativeMessageQueue& queue);
// The argument as a script object: a boxed int, a boxed float, a string, or an object array of the
// elements' conversions; null for no argument, and for arrays nested more than 10 deep at the
// deeper levels.
ScriptingObjectPtr ConvertMessageArgument(const ScriptMessageArgument& argument);
