#pragma once
// The receivers of "OnRenderObject", which cameras send after they have drawn, and the list they
// join. Script components whose script has the message are receivers; the render manager keeps
// the list and installs it here while it exists (without it nobody joins, and nobody would be
// called).
//   if (IRenderObjectReceivers* receivers = GetRenderObjectReceivers())
//       receivers->AddOnRenderObject(*this);
//   GetRenderObjectNode().RemoveFromList();   // leaving needs no list
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/List.h"

class RenderObjectReceiver
{
public:
    virtual void OnRenderObject() = 0;
    ListNode<RenderObjectReceiver>& GetRenderObjectNode() { return m_RenderObjectNode; }

protected:
    RenderObjectReceiver() : m_RenderObjectNode(this) {}
    ~RenderObjectReceiver() = default;

private:
    ListNode<RenderObjectReceiver> m_RenderObjectNode;
};

class IRenderObjectReceivers
{
public:
    // Appends the receiver (moving it to the end when it is listed already).
    virtual void AddOnRenderObject(RenderObjectReceiver& receiver) = 0;

protected:
    ~IRenderObjectReceivers() = default;
};

// Null while none is installed.
IRenderObjectReceivers* GetRenderObjectReceivers();
void SetRenderObjectReceivers(IRenderObjectReceivers* receivers);
