#pragma once
// A fixed stack of sixteen matrices for the immediate-mode drawing calls scripts make (model-view,
// projection, texture). A new stack holds the identity alone; the entries above the top are never
// read and a new stack leaves them unwritten.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"

struct MatrixStack
{
    static constexpr int kCapacity = 16;

    Matrix4x4f entries[kCapacity];
    // Entries in use; the top is entries[depth - 1].
    SInt32 depth;

    MatrixStack() : depth(1) { entries[0].SetIdentity(); }

    const Matrix4x4f& Top() const { return entries[depth - 1]; }
};
