/*
 * Holds one pointer to the installed receivers, null at the start; setting replaces it without
 * taking ownership.
 */
#include "Runtime/Objects/Behaviour/RenderObjectReceivers.h"

namespace RenderObjectReceiversDetail
{
IRenderObjectReceivers* s_Receivers = nullptr;
}

IRenderObjectReceivers* GetRenderObjectReceivers()
{
    return RenderObjectReceiversDetail::s_Receivers;
}

void SetRenderObjectReceivers(IRenderObjectReceivers* receivers)
{
    RenderObjectReceiversDetail::s_Receivers = receivers;
}
