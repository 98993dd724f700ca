#pragma once
// A named message that engine code sends to the components of a game object, and the data that
// travels with it. Every message is one static descriptor; the message registry gives it its ID.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"

#include <cstdint>
#include <cstring>

// What a message carries: 0 nothing, a class ID below 100000 an engine object of that class,
// or one of these codes.
enum MessageParameterType : int
{
    kNoMessageParameter = 0,
    kIntMessageParameter = 100000,
    kBoolMessageParameter = 100001,
    kFloatMessageParameter = 100002,
    kScriptObjectMessageParameter = 100003, // passed to scripts as is
    kCollisionMessageParameter = 100004,    // converted for scripts by 3D physics
    kVelocityChangeMessageParameter = 100005,
    kAnimatorMoveMessageParameter = 100006,
    kCollision2DMessageParameter = 100007, // converted for scripts by 2D physics
    kAudioMixerFloatMessageParameter = 100008,
    kAudioMixerToggleMessageParameter = 100009,
    kCollider2DUpdateMessageParameter = 100010,
};

enum MessageOptions : UInt32
{
    kMessageEngineOnly = 0,
    // May also be delivered to script components through the fallback.
    kMessageSendToScripts = 1,
    // Not entered in the registry in the player: it keeps ID -1 and cannot be sent.
    kMessageNotRegistered = 2,
    // A disabled script component does not receive it.
    kMessageSkipDisabledScripts = 4,
};

struct MessageDescriptor
{
    constexpr MessageDescriptor(const char* messageName, const char* parameterClass, int type, UInt32 messageOptions)
        : name(messageName), parameterClassName(parameterClass), messageID(-1), parameterType(type),
          options(messageOptions)
    {
    }

    const char* name;
    // The script-side name of the parameter's type, or null.
    const char* parameterClassName;
    // -1 until the registry is created, then the message's index in it.
    int messageID;
    int parameterType;
    UInt32 options;
};

// The data sent with a message: an integer, a boolean, a float or a pointer to an engine object
// or native record, and for kScriptObjectMessageParameter the script object.
struct MessageData
{
    MessageData() = default;

    static MessageData Int(int value) { return MessageData(kIntMessageParameter, intptr_t(value)); }
    static MessageData Bool(bool value) { return MessageData(kBoolMessageParameter, value ? 1 : 0); }
    static MessageData Float(float value)
    {
        UInt32 bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return MessageData(kFloatMessageParameter, intptr_t(bits));
    }
    // An engine object (type = its parameter class ID) or a native record (type = its code).
    static MessageData Pointer(const void* pointer, int type)
    {
        return MessageData(type, reinterpret_cast<intptr_t>(pointer));
    }
    static MessageData ScriptObject(ScriptingObjectPtr object)
    {
        MessageData data(kScriptObjectMessageParameter, 0);
        data.scriptingObject = object;
        return data;
    }

    int GetInt() const { return int(data); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        const UInt32 bits = UInt32(data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template<typename T>
    T* GetPointer() const
    {
        return reinterpret_cast<T*>(data);
    }

    int type = kNoMessageParameter;
    // Pointer-sized: it carries pointers as well as 32-bit values.
    intptr_t data = 0;
    ScriptingObjectPtr scriptingObject = nullptr;

private:
    MessageData(int parameterType, intptr_t value) : type(parameterType), data(value) {}
};
