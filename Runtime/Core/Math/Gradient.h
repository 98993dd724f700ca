#pragma once
// Colour gradient kept by scripts as a serialized field: up to eight colour keys and eight alpha
// keys sharing one array of ColorRGBA32 (rgb of key i is colour key i, alpha of key i is alpha key
// i), with key times as 16-bit fractions (0 to 65535 for 0 to 1).

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Color.h"

class Gradient
{
public:
    enum
    {
        kMaxKeys = 8,
        kMinKeys = 2
    };

    ColorRGBA32 m_Keys[kMaxKeys];
    UInt16 m_ColorTime[kMaxKeys];
    UInt16 m_AlphaTime[kMaxKeys];
    UInt8 m_NumColorKeys;
    UInt8 m_NumAlphaKeys;

    // Two opaque white colour keys and two opaque alpha keys at times 0 and 1.
    Gradient();

    // Constructs the default gradient in place (script bindings and script field storage).
    static void Construct(void* memory);

    // Brings the key counts read from data into 2 to 8: a missing second key copies the first one
    // and spans the whole range. Every reading transfer calls this at its end.
    void FixUpAfterRead();
};

static_assert(sizeof(Gradient) == 68, "Gradient keeps the 68-byte binary layout of its serialized form");
