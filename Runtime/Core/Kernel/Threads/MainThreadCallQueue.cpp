#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"
#include "Runtime/Core/Kernel/Threads/AtomicQueue.h"
#include "Runtime/Core/Kernel/Threads/AtomicStack.h"

namespace MainThreadCallQueueDetail
{
// Nodes made in advance, so that the first calls of a session allocate nothing but themselves.
const int kPreallocatedNodes = 8;

AtomicNode* NewNode()
{
    return ORVEX_NEW(AtomicNode, kMemMessageLoop)();
}

RuntimeStatic<MainThreadCallQueue> s_Queue("MainThreadCallQueue", "Threads", kMemMessageLoop,
                                           kRuntimeStaticCreateOnRuntimeInitialize);
}

// Every node, the queue's dummy included, is made under MessageLoop: nodes change places
// between the queue and the pool, so they must all be freed under the same label.
MainThreadCallQueue::MainThreadCallQueue()
    : m_Queue(ORVEX_NEW(AtomicQueue, kMemMessageLoop)(MainThreadCallQueueDetail::NewNode())),
      m_NodePool(ORVEX_NEW(AtomicStack, kMemMessageLoop)())
{
    for (int i = 0; i < MainThreadCallQueueDetail::kPreallocatedNodes; ++i)
        m_NodePool->Push(MainThreadCallQueueDetail::NewNode());
}

MainThreadCallQueue::~MainThreadCallQueue()
{
    while (MainThreadCall* call = DequeueCall())
        ORVEX_DELETE(call, kMemMessageLoop);
    while (AtomicNode* node = m_NodePool->Pop())
        ORVEX_DELETE(node, kMemMessageLoop);
    ORVEX_DELETE(m_Queue->GetTail(), kMemMessageLoop);
    ORVEX_DELETE(m_Queue, kMemMessageLoop);
    ORVEX_DELETE(m_NodePool, kMemMessageLoop);
}

AtomicNode* MainThreadCallQueue::AcquireNode()
{
    AtomicNode* node = m_NodePool->Pop();
    return node != nullptr ? node : MainThreadCallQueueDetail::NewNode();
}

void MainThreadCallQueue::Enqueue(MainThreadCall* call)
{
    AtomicNode* node = AcquireNode();
    node->SetData(0, call);
    m_Queue->Enqueue(node);
}

MainThreadCall* MainThreadCallQueue::DequeueCall()
{
    AtomicNode* node = m_Queue->Dequeue();
    if (node == nullptr)
        return nullptr;
    MainThreadCall* call = static_cast<MainThreadCall*>(node->Data(0));
    m_NodePool->Push(node);
    return call;
}

void RunMainThreadCalls(MainThreadCallQueue& queue)
{
    while (MainThreadCall* call = queue.DequeueCall())
    {
        call->Run();
        ORVEX_DELETE(call, kMemMessageLoop);
    }
}

MainThreadCallQueue* GetMainThreadCallQueue()
{
    return MainThreadCallQueueDetail::s_Queue.GetIfExists();
}
