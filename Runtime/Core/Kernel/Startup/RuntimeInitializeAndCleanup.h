#pragma once
// The runtime initialise/cleanup registry: initialise functions run in ascending order at runtime
// start-up, cleanup functions in reverse at shutdown. Static objects register from their
// constructors:
//   static void CreateFoo(void*);  static void DestroyFoo(void*);
//   static RuntimeInitializeAndCleanup s_FooRegistration(&CreateFoo, &DestroyFoo, 0);

typedef void (*RuntimeInitializeFunction)(void* userData);
typedef void (*RuntimeCleanupFunction)(void* userData);

// A table of at most kMaxEntries registrations. The process uses one (the functions below); tests
// make their own.
class RuntimeInitializeAndCleanupRegistry
{
public:
    enum
    {
        kMaxEntries = 350
    };

    constexpr RuntimeInitializeAndCleanupRegistry() : m_Entries{}, m_Count(0) {}

    // Appends an entry. Either function may be null. A full table stops the process: only the
    // build's own static registrations fill it, so it is a build fault.
    void Register(RuntimeInitializeFunction initialize, RuntimeCleanupFunction cleanup, int order, void* userData);

    // Sorts the table by ascending order (equal orders keep their registration order), then calls
    // every initialise function not called yet. Entries registered by a running initialise
    // function are called in the same pass.
    void ExecuteInitialize();

    // Calls every cleanup function from the last entry to the first and forgets which initialise
    // functions ran, so that a later ExecuteInitialize starts the runtime afresh.
    void ExecuteCleanup();

    int GetCount() const { return m_Count; }

private:
    struct Entry
    {
        int order;
        void* userData;
        RuntimeInitializeFunction initialize;
        RuntimeCleanupFunction cleanup;
        bool called;
    };

    Entry m_Entries[kMaxEntries];
    int m_Count;
};

// Orders that other parts rely on. The file system comes first and goes last: every other part may
// use files while it starts and while it shuts down.
enum RuntimeInitializeOrder
{
    kRuntimeOrderFileSystem = -1000,
};

void RegisterRuntimeInitializeAndCleanup(RuntimeInitializeFunction initialize, RuntimeCleanupFunction cleanup,
                                         int order = 0, void* userData = nullptr);
void ExecuteRuntimeInitializeCallbacks();
void ExecuteRuntimeCleanupCallbacks();

// Registers with the process registry from a static object's constructor.
struct RuntimeInitializeAndCleanup
{
    RuntimeInitializeAndCleanup(RuntimeInitializeFunction initialize, RuntimeCleanupFunction cleanup, int order = 0,
                                void* userData = nullptr)
    {
        RegisterRuntimeInitializeAndCleanup(initialize, cleanup, order, userData);
    }
};
