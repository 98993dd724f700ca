#pragma once
// The block of common names shared with the type trees of serialization, which refer to these
// names by their byte offset in the block: its content and order never change. 99 names, each
// NUL-terminated, then the empty name.
//
// A ConstantString of a common name points into the block and is never counted or freed.

#include "Runtime/Core/Kernel/BaseTypes.h"

// The block: "AABB\0AnimationClip\0...m_ScriptingClassIdentifier\0\0".
const char* GetCommonStringBufferBegin();
// One past the last byte of the block (after the empty name's terminator).
const char* GetCommonStringBufferEnd();
// The empty name at the end of the block.
const char* GetCommonEmptyString();
// Whether the pointer lies inside the block.
bool IsCommonStringPointer(const char* text);

class CommonStringTable;

// The lookup table of the common names.
const CommonStringTable* GetCommonStringTable();

// The common name equal to the text (the empty name for ""), or null. A pointer that already lies
// inside the block is returned as it is; a null text gives null.
const char* FindCommonString(const CommonStringTable* table, const char* text);
