#pragma once
// The engine fields at the start of every script wrapper of an engine object (the script class
// OrvexEngine.Object and its subclasses): the engine object's instance ID and its address. The
// address is cleared when the engine object is destroyed; the wrapper is then dead, though the
// script object lives on. The access layer and the wrapper functions (ScriptingWrappers.h) read and
// write these fields; nothing else does.

#include "Platform/Kestro/Marshal.h"

struct ScriptingWrapper : Kestro::Object
{
    std::int32_t m_InstanceID;
    Kestro::IntPtr m_NativeObject;
};

// On this 64-bit target the instance ID follows the 16-byte object header and the address takes
// the next 8-aligned slot.
static_assert(sizeof(ScriptingWrapper) == Kestro::kObjectHeaderSize + 16);

// The one field of script classes that own an engine record which is not an engine object
// (asynchronous operations, coroutines, curves): the record's address, null once it is released.
struct ScriptingRecordWrapper : Kestro::Object
{
    Kestro::IntPtr m_NativeRecord;
};
