#pragma once
// A script reference kept where the collector does not look: a test fixture's member (fixtures
// live in C++'s heap) or a C++ container. A strong GC handle keeps the object alive for as long as
// the holder lives, whatever the optimiser leaves on the stack.
//   class Dispatch : public UIFrameTest { ... KestroTest::Kept<PointerEventInfo> m_Pointer; };
//   m_Pointer = PointerEventInfo::New(m_Events);
//   Execute(target, m_Pointer, ...);

#include "Platform/Kestro/GCHandle.h"

namespace KestroTest
{
template<class T>
class Kept
{
public:
    Kept() = default;
    explicit Kept(T* object) { *this = object; }
    ~Kept() { Kestro::GCHandleFree(m_Handle); }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

    Kept& operator=(T* object)
    {
        const Kestro::GCHandle previous = m_Handle;
        m_Handle = object != nullptr ? Kestro::GCHandleNew(object, Kestro::kGCHandleStrong) : 0;
        Kestro::GCHandleFree(previous);
        return *this;
    }
    T* Get() const { return static_cast<T*>(Kestro::GCHandleGetTarget(m_Handle)); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }

private:
    Kestro::GCHandle m_Handle = 0;
};
} // namespace KestroTest
