#pragma once
// Calls that any thread hands to the main thread, which runs them once per frame in the order
// they were queued (RunMainThreadCalls, from the player loop).
//
//   struct ReloadCall : MainThreadCall { void Run() override { ... } };
//   queue.Enqueue(ORVEX_NEW(ReloadCall, kMemMessageLoop)());

class AtomicNode;
class AtomicQueue;
class AtomicStack;

// A call object: allocated under the label MessageLoop; the queue destroys it after it ran.
class MainThreadCall
{
public:
    virtual ~MainThreadCall() = default;
    virtual void Run() = 0;
};

class MainThreadCallQueue
{
public:
    MainThreadCallQueue();
    // Destroys the calls still queued without running them.
    ~MainThreadCallQueue();
    MainThreadCallQueue(const MainThreadCallQueue&) = delete;
    MainThreadCallQueue& operator=(const MainThreadCallQueue&) = delete;

    // Takes ownership of the call. Any thread may enqueue, lock-free.
    void Enqueue(MainThreadCall* call);

private:
    friend void RunMainThreadCalls(MainThreadCallQueue& queue);
    AtomicNode* AcquireNode();
    MainThreadCall* DequeueCall();

    AtomicQueue* m_Queue;
    AtomicStack* m_NodePool;
};

// Runs and destroys every queued call, oldest first, on the calling (main) thread.
void RunMainThreadCalls(MainThreadCallQueue& queue);

// The process-wide queue, which the player loop drains: made when the runtime initialise registry
// runs and destroyed by its cleanup (null outside that time).
MainThreadCallQueue* GetMainThreadCallQueue();
