#pragma once
// A lazily created process-wide object under a memory label, destroyed by the runtime cleanup
// registry. Declare it as a static; the creation mode says when the object comes into being:
//   static RuntimeStatic<FooManager> s_FooManager("FooManager", "Foo", kMemManager,
//                                                 kRuntimeStaticCreateOnRuntimeInitialize);
//   if (FooManager* foo = s_FooManager.GetIfExists()) ...     // s_FooManager.Get() creates it

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"

enum RuntimeStaticMode
{
    kRuntimeStaticCreateNow = 0,                 // in the static constructor
    kRuntimeStaticCreateOnRuntimeInitialize = 1, // when the runtime initialise registry runs
    kRuntimeStaticCreateOnFirstUse = 2,          // on the first Get
};

// The label, names and registration, independent of the object's type.
class RuntimeStaticBase
{
public:
    enum
    {
        kMaxNameLength = 31
    };

    const char* GetName() const { return m_Name; }
    const char* GetAreaName() const { return m_AreaName; }
    MemoryLabel GetLabel() const { return m_Label; }
    size_t GetAlignment() const { return m_Alignment; }

protected:
    // Copies the names (cut to 31 characters) and registers the cleanup, and in mode 1 the creation,
    // with the runtime registry at the given order.
    RuntimeStaticBase(const char* name, const char* areaName, MemoryLabel label, size_t alignment,
                      RuntimeStaticMode mode, int order, RuntimeInitializeFunction create,
                      RuntimeCleanupFunction destroy);

    void* m_Object;

private:
    MemoryLabel m_Label;
    size_t m_Alignment;
    char m_Name[kMaxNameLength + 1];
    char m_AreaName[kMaxNameLength + 1];
};

// The alignment is at least the type's own.
template<typename T>
class RuntimeStatic : public RuntimeStaticBase
{
public:
    RuntimeStatic(const char* name, const char* areaName, MemoryLabel label, RuntimeStaticMode mode, int order = 0,
                  size_t alignment = kDefaultMemoryAlignment)
        : RuntimeStaticBase(name, areaName, label, alignment < alignof(T) ? alignof(T) : alignment, mode, order,
                            &CreateCallback, &DestroyCallback)
    {
        if (mode == kRuntimeStaticCreateNow)
            Create();
    }
    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    // The object, created first when missing. Main thread only.
    T& Get()
    {
        if (m_Object == nullptr)
            Create();
        return *static_cast<T*>(m_Object);
    }

    // The object, or null outside its lifetime.
    T* GetIfExists() const { return static_cast<T*>(m_Object); }

    // Destroys the object now, as the runtime cleanup would; the next Get creates it again.
    void Destroy() { DestroyCallback(this); }

private:
    void Create() { m_Object = ORVEX_NEW_ALIGNED(T, GetLabel(), GetAlignment())(); }

    static void CreateCallback(void* record)
    {
        RuntimeStatic& self = *static_cast<RuntimeStatic*>(record);
        if (self.m_Object == nullptr)
            self.Create();
    }

    static void DestroyCallback(void* record)
    {
        RuntimeStatic& self = *static_cast<RuntimeStatic*>(record);
        ORVEX_DELETE(static_cast<T*>(self.m_Object), self.GetLabel());
        self.m_Object = nullptr;
    }
};
