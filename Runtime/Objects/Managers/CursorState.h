#pragma once
// The process-wide cursor record: the texture of the cursor in use, its hotspot, its mode and
// whether it changed since the platform last showed it. Released at runtime cleanup.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Vector2.h"

struct CursorState
{
    SInt32 textureInstanceID = 0;
    Vector2f hotspot;
    int mode = 0;
    bool changed = false;
};

CursorState& GetCursorState();
// Takes the texture and hotspot with mode 0 and marks the record changed.
void InstallCursor(SInt32 textureInstanceID, const Vector2f& hotspot);
