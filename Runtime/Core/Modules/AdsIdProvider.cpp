#include "Runtime/Core/Modules/AdsIdProvider.h"

#include "Platform/Foundation/AdvertisingIdentifier.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"

static RuntimeStatic<AdsIdProvider> s_AdsIdProvider("AdsIdProvider", "Modules", kMemManager,
                                                    kRuntimeStaticCreateOnRuntimeInitialize);

AdsIdProvider& GetAdsIdProvider()
{
    return *s_AdsIdProvider.GetIfExists();
}

AdsIdProvider::AdsIdProvider() : AdsIdProvider(&GetPlatformAdvertisingIdentifier) {}

AdsIdProvider::AdsIdProvider(IdentifierSource source) : m_Source(source), m_TrackingEnabled(false) {}

AdsIdProvider::~AdsIdProvider()
{
    ScopedMutexLock lock(m_Mutex);
    while (!m_Queue.IsEmpty())
    {
        QueueEntry* entry = m_Queue.begin().GetNode();
        ORVEX_DELETE(entry, kMemDefault); // unlinks itself
    }
}

bool AdsIdProvider::RequestAdsId(IAdsIdListener& listener)
{
    ScopedMutexLock lock(m_Mutex);
    m_Queue.PushBack(*ORVEX_NEW(QueueEntry, kMemDefault)(&listener));
    RefreshFromSystem();

    // One entry at a time leaves the queue before its call, so a listener that asks again from
    // its callback (the mutex is recursive) neither sees itself again nor frees what is being walked.
    const CoreString extra;
    while (!m_Queue.IsEmpty())
    {
        QueueEntry* entry = m_Queue.begin().GetNode();
        IAdsIdListener* queued = entry->GetData();
        ORVEX_DELETE(entry, kMemDefault);
        queued->AdsIdReceived(m_Identifier, m_TrackingEnabled, extra);
    }
    return true;
}

bool AdsIdProvider::RefreshFromSystem()
{
    std::string identifier;
    bool trackingEnabled = false;
    const bool hasIdentifier = m_Source(identifier, trackingEnabled);
    ScopedMutexLock lock(m_Mutex);
    if (hasIdentifier)
        m_Identifier.assign(identifier.data(), identifier.size());
    m_TrackingEnabled = trackingEnabled;
    return true;
}

CoreString AdsIdProvider::GetIdentifier() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_Identifier;
}

bool AdsIdProvider::IsTrackingEnabled() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_TrackingEnabled;
}
