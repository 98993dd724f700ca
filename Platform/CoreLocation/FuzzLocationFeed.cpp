// libFuzzer target: the bytes as a scripted location feed (ORVEX_LOCATION_FEED's file), played to
// a manager that updates its location and heading, and as a fixed position (ORVEX_LOCATION's text).
// Every fix that reaches the delegate lies on the globe, and every number it carries is finite.
// Seeds: the folder fuzz_location_feed_seeds beside this file; keywords: fuzz_location_feed.dict.
// Run with
//   ./dev fuzz fuzz_location_feed 600
#include "Platform/CoreLocation/LocationManager.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace FuzzLocationFeedDetail
{
[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what);
    std::abort();
}

void CheckFix(const LocationFix& fix)
{
    for (double value :
         {fix.timestamp, fix.latitude, fix.longitude, fix.altitude, fix.horizontalAccuracy, fix.verticalAccuracy})
        if (!std::isfinite(value))
            Fault("a fix carries a number that is not finite");
    if (std::fabs(fix.latitude) > 90.0 || std::fabs(fix.longitude) > 180.0)
        Fault("a fix lies off the globe");
}

struct Recorder : LocationManagerDelegate
{
    void DidUpdateLocation(const LocationFix& fix) override { CheckFix(fix); }
    void DidUpdateHeading(const HeadingReading& heading) override
    {
        for (double value :
             {heading.magneticHeading, heading.trueHeading, heading.x, heading.y, heading.z, heading.timestamp})
            if (!std::isfinite(value))
                Fault("a heading carries a number that is not finite");
    }
};
} // namespace FuzzLocationFeedDetail

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzTargetSupport::AddDictionary(argc, argv, ORVEX_FUZZ_DICTIONARY);
    unsetenv("ORVEX_LOCATION");
    unsetenv("ORVEX_LOCATION_FEED");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzLocationFeedDetail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LocationManager::ResetSource();
    if (LocationManager::LoadScriptedFeedText(text))
    {
        Recorder recorder;
        LocationManager manager;
        manager.SetDelegate(&recorder);
        manager.StartUpdatingLocation();
        manager.StartUpdatingHeading();
        // A wait lets up to a million calls pass: enough calls to play a short feed, not every wait.
        for (int call = 0; call < 4096 && LocationManager::GetScriptedFeedEventsLeft() > 0; ++call)
            LocationManager::PlayScriptedFeed();
    }
    if (const std::optional<LocationFix> fix = LocationManager::ParseFixedPosition(std::string(text)))
        CheckFix(*fix);
    return 0;
}
