#pragma once
// NativeGUIContent: what a control shows, as the style drawing reads it: a text, a tooltip and an
// image (a texture's instance ID, 0 for none). Script contents are converted into one on every
// style call.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Strings/UTF16String.h"

struct NativeGUIContent
{
    NativeGUIContent() = default;
    explicit NativeGUIContent(const char* utf8Text) : text(utf8Text) {}
    NativeGUIContent(const NativeGUIContent&) = delete;
    NativeGUIContent& operator=(const NativeGUIContent&) = delete;

    void CopyFrom(const NativeGUIContent& other)
    {
        text.CopyFrom(other.text);
        tooltip.CopyFrom(other.tooltip);
        image = other.image;
    }
    void Clear()
    {
        text.CopyFrom(UTF16String());
        tooltip.CopyFrom(UTF16String());
        image = 0;
    }

    UTF16String text;
    UTF16String tooltip;
    SInt32 image = 0;
};
