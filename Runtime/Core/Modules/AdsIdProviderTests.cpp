#include "Runtime/Core/Modules/AdsIdProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace AdsIdProviderTestsDetail
{
struct Delivery
{
    std::string identifier;
    bool trackingEnabled;
};

struct RecordingListener : IAdsIdListener
{
    void AdsIdReceived(const CoreString& identifier, bool trackingEnabled, const CoreString& extra) override
    {
        deliveries.push_back(Delivery{identifier.c_str(), trackingEnabled});
        EXPECT_TRUE(extra.empty());
    }
    std::vector<Delivery> deliveries;
};

// A platform whose identifier the test sets; an empty text means the platform gives none.
std::string s_PlatformIdentifier;
bool s_PlatformTracking = false;
bool TestPlatformSource(std::string& identifier, bool& trackingEnabled)
{
    trackingEnabled = s_PlatformTracking;
    if (s_PlatformIdentifier.empty())
        return false;
    identifier = s_PlatformIdentifier;
    return true;
}

// Asks again from inside its first callback.
struct ReentrantListener : IAdsIdListener
{
    void AdsIdReceived(const CoreString&, bool, const CoreString&) override
    {
        if (++calls == 1)
            provider->RequestAdsId(inner);
    }
    AdsIdProvider* provider = nullptr;
    RecordingListener inner;
    int calls = 0;
};
} // namespace AdsIdProviderTestsDetail

TEST(AdsIdProvider, EachQueuedListenerIsCalledOnceByTheRequestThatQueuedIt)
{
    using namespace AdsIdProviderTestsDetail;
    s_PlatformIdentifier = "6f1c2a4e-0000-4000-8000-00000000abcd";
    s_PlatformTracking = true;
    AdsIdProvider provider(&TestPlatformSource);
    RecordingListener first;
    RecordingListener second;

    EXPECT_TRUE(provider.RequestAdsId(first));
    ASSERT_EQ(1u, first.deliveries.size());
    EXPECT_EQ(s_PlatformIdentifier, first.deliveries[0].identifier);
    EXPECT_TRUE(first.deliveries[0].trackingEnabled);

    // The platform now gives no identifier: the text stays, the tracking flag follows the platform.
    const std::string previous = s_PlatformIdentifier;
    s_PlatformIdentifier.clear();
    s_PlatformTracking = false;
    EXPECT_TRUE(provider.RequestAdsId(second));
    EXPECT_EQ(1u, first.deliveries.size());
    ASSERT_EQ(1u, second.deliveries.size());
    EXPECT_EQ(previous, second.deliveries[0].identifier);
    EXPECT_FALSE(second.deliveries[0].trackingEnabled);
}

TEST(AdsIdProvider, ListenerMayAskAgainFromItsCallback)
{
    using namespace AdsIdProviderTestsDetail;
    s_PlatformIdentifier = "id";
    AdsIdProvider provider(&TestPlatformSource);
    ReentrantListener listener;
    listener.provider = &provider;
    EXPECT_TRUE(provider.RequestAdsId(listener));
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(1u, listener.inner.deliveries.size());
}

TEST(AdsIdProvider, ConcurrentRequestsCallEveryListenerOnce)
{
    struct CountingListener : IAdsIdListener
    {
        void AdsIdReceived(const CoreString&, bool, const CoreString&) override { calls.fetch_add(1); }
        std::atomic<int> calls{0};
    };
    AdsIdProvider provider(&AdsIdProviderTestsDetail::TestPlatformSource);
    const int kThreads = 4;
    const int kRequests = 200;
    std::vector<CountingListener> listeners(kThreads * kRequests);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequests; ++i)
                provider.RequestAdsId(listeners[t * kRequests + i]);
        });
    for (std::thread& thread : threads)
        thread.join();
    int wrong = 0;
    for (const CountingListener& listener : listeners)
        wrong += listener.calls.load() == 1 ? 0 : 1;
    EXPECT_EQ(0, wrong);
}

TEST(AdsIdProvider, ProcessProviderReportsNoIdentifierAndTrackingOff)
{
    AdsIdProviderTestsDetail::RecordingListener listener;
    EXPECT_TRUE(GetAdsIdProvider().RequestAdsId(listener));
    ASSERT_EQ(1u, listener.deliveries.size());
    EXPECT_EQ("", listener.deliveries[0].identifier);
    EXPECT_FALSE(listener.deliveries[0].trackingEnabled);
}
