#pragma once
// Hands the device's advertising identifier to those who ask for it (the hardware statistics
// reporter). A listener is queued, the identifier is refreshed from the platform, and every queued
// listener receives it once and leaves the queue.
//   class Reporter : public IAdsIdListener { void AdsIdReceived(...) override; };
//   GetAdsIdProvider().RequestAdsId(reporter);

#include "Runtime/Core/Containers/CoreString.h"
#include "Runtime/Core/Containers/List.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <string>

class IAdsIdListener
{
public:
    // identifier: the advertising identifier as text (empty when the platform never gave one);
    // trackingEnabled: whether the user allows advertising tracking; extra: a second text, empty in
    // this engine.
    virtual void AdsIdReceived(const CoreString& identifier, bool trackingEnabled, const CoreString& extra) = 0;

protected:
    ~IAdsIdListener() = default;
};

class AdsIdProvider
{
public:
    // The platform's identifier source (GetPlatformAdvertisingIdentifier's form).
    typedef bool (*IdentifierSource)(std::string& identifier, bool& trackingEnabled);

    AdsIdProvider();
    explicit AdsIdProvider(IdentifierSource source);
    // Listeners still queued are dropped without a call.
    ~AdsIdProvider();
    AdsIdProvider(const AdsIdProvider&) = delete;
    AdsIdProvider& operator=(const AdsIdProvider&) = delete;

    // Queues the listener, refreshes the identifier and delivers it to every queued listener, in
    // queue order, on the calling thread; true. The listener must stay alive until it is called.
    bool RequestAdsId(IAdsIdListener& listener);

    // Takes the tracking flag from the platform, and the identifier when the platform gives one
    // (otherwise the previous text stays); true.
    bool RefreshFromSystem();

    CoreString GetIdentifier() const;
    bool IsTrackingEnabled() const;

private:
    typedef ListNode<IAdsIdListener> QueueEntry;

    IdentifierSource m_Source;
    CoreString m_Identifier;
    bool m_TrackingEnabled;
    List<IAdsIdListener> m_Queue; // entries allocated under the label Default
    mutable Mutex m_Mutex;        // guards everything above
};

// The process's provider, from runtime initialisation to runtime clean-up.
AdsIdProvider& GetAdsIdProvider();
