/*
 * Creates the one cursor record on first use and overwrites all its fields on each install.
 */
#include "Runtime/Objects/Managers/CursorState.h"

#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"

namespace CursorStateDetail
{
RuntimeStatic<CursorState> s_CursorState("CursorState", "Cursor", kMemDefault, kRuntimeStaticCreateOnFirstUse);
}

CursorState& GetCursorState()
{
    return CursorStateDetail::s_CursorState.Get();
}

void InstallCursor(SInt32 textureInstanceID, const Vector2f& hotspot)
{
    CursorState& cursor = GetCursorState();
    cursor.textureInstanceID = textureInstanceID;
    cursor.hotspot = hotspot;
    cursor.mode = 0;
    // Set without comparing, so installing the same cursor again also counts as a change.
    cursor.changed = true;
}
