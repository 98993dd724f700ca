#include "Runtime/Objects/Loading/AsyncOperation.h"

#include "Runtime/Objects/BaseClasses/PPtr.h"

AsyncOperation::AsyncOperation()
    : m_ReferenceCount(1), m_CoroutineCallback(nullptr), m_CoroutineCleanup(nullptr), m_CoroutineUserData(nullptr),
      m_CoroutineTarget(0)
{
}

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Retain()
{
    m_ReferenceCount.fetch_add(1, std::memory_order_seq_cst);
}

void AsyncOperation::Release()
{
    // The full barrier orders every holder's writes before the destruction, whichever thread
    // releases last.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        ORVEX_DELETE(this, kMemNewDelete);
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback callback, Object* target, void* userData,
                                          CoroutineCleanup cleanup)
{
    m_CoroutineCallback = callback;
    m_CoroutineTarget = target != nullptr ? target->GetInstanceID() : 0;
    m_CoroutineUserData = userData;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    if (Object* target = DereferenceInstanceID(m_CoroutineTarget))
        m_CoroutineCallback(target, m_CoroutineUserData);
    // Read again after the callback: a coroutine that ends while it is resumed clears the waiter
    // itself and has already let go of its user data.
    if (m_CoroutineCleanup != nullptr)
        m_CoroutineCleanup(m_CoroutineUserData);
    ClearCoroutine();
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    if (m_CoroutineCleanup != nullptr)
        m_CoroutineCleanup(m_CoroutineUserData);
    ClearCoroutine();
}

void AsyncOperation::ClearCoroutine()
{
    m_CoroutineCallback = nullptr;
    m_CoroutineCleanup = nullptr;
    m_CoroutineUserData = nullptr;
    m_CoroutineTarget = 0;
}
