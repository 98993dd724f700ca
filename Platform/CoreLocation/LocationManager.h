#pragma once
// The device's location and compass. A location manager that updates its location tells its
// delegate of every fix; one that updates its heading, of every compass reading. This machine has
// no receiver: fixes and headings come from a reporting source (a test, a tool) through
// ReportLocation, ReportHeading and ReportFailure, ORVEX_LOCATION ("latitude,longitude[,altitude[,
// accuracy]]", degrees and metres) gives a fixed position, reported when a manager starts updating,
// and ORVEX_LOCATION_FEED names a scripted feed (below) that the main loop plays. Without any of
// them, location services count as disabled.
//
// The scripted feed is a JSON file:
//   {"servicesEnabled": true, "compass": true,
//    "events": [{"fix": {"latitude": 52.52, "longitude": 13.405, "altitude": 34, "horizontalAccuracy": 8,
//                        "verticalAccuracy": 4, "timestamp": 1700000000}},
//               {"wait": 3},
//               {"heading": {"magnetic": 90, "true": 92, "x": 1, "y": 0, "z": 0}},
//               {"error": "denied"}]}
// Every call of PlayScriptedFeed (one per frame of the main loop) while a manager updates its
// location or heading plays the next event: a fix, a heading or a failure reported as above, or a
// wait that lets that many calls pass. Missing fix fields are 0 (the timestamp: now).
//
// Main thread only: reports reach the delegates at once, on the calling thread.
//
//   LocationManager manager;
//   manager.SetDelegate(&myDelegate);
//   manager.StartUpdatingLocation();
//   LocationManager::ReportLocation(fix);          // the source: myDelegate hears of it

#include <optional>
#include <string>
#include <string_view>

struct LocationFix
{
    // Seconds since 1970.
    double timestamp = 0.0;
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double horizontalAccuracy = 0.0;
    double verticalAccuracy = 0.0;
};

struct HeadingReading
{
    double magneticHeading = 0.0;
    double trueHeading = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

class LocationManagerDelegate
{
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void DidUpdateLocation(const LocationFix& fix) {}
    virtual void DidUpdateHeading(const HeadingReading& heading) {}
    // Updating failed: location services are disabled.
    virtual void DidFail() {}
};

class LocationManager
{
public:
    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    void SetDelegate(LocationManagerDelegate* delegate) { m_Delegate = delegate; }
    void SetDesiredAccuracy(double metres) { m_DesiredAccuracy = metres; }
    double GetDesiredAccuracy() const { return m_DesiredAccuracy; }
    // A fix closer than this to the last one reported to this manager is not reported (0: all).
    void SetDistanceFilter(double metres) { m_DistanceFilter = metres; }

    // Starts updating; with services disabled the delegate hears DidFail instead. The fixed position
    // (or the last reported fix) is reported at once.
    void StartUpdatingLocation();
    void StopUpdatingLocation();
    bool IsUpdatingLocation() const { return m_UpdatingLocation; }
    void StartUpdatingHeading();
    void StopUpdatingHeading();
    bool IsUpdatingHeading() const { return m_UpdatingHeading; }

    // Whether a source of fixes exists: a fixed position, a scripted feed that enables them, a
    // reporting source that reported, or the test's switch.
    static bool LocationServicesEnabled();
    // Whether the device has a compass (true unless the feed or a test says otherwise).
    static bool HeadingAvailable();
    static void SetServicesEnabled(bool enabled) { s_ServicesEnabled = enabled; }
    static void SetHeadingAvailable(bool available) { s_HeadingAvailable = available; }
    // The reporting source's side: to every manager updating.
    static void ReportLocation(const LocationFix& fix);
    static void ReportHeading(const HeadingReading& heading);
    // Updating failed (access refused, no fix to be had): every manager updating hears DidFail.
    static void ReportFailure();

    // Reads a scripted feed of the form above; false (and no feed) for a missing or malformed file,
    // one over 16 MiB or 100000 events, or a fix off the globe.
    static bool LoadScriptedFeed(const std::string& path);
    // The same for the feed's text.
    static bool LoadScriptedFeedText(std::string_view text);
    // Plays the feed's next event when a manager updates; answers whether one was played.
    static bool PlayScriptedFeed();
    // The events not played yet.
    static int GetScriptedFeedEventsLeft();
    // The fixed position of a text in ORVEX_LOCATION's form; none for a malformed text or a
    // latitude or longitude out of range.
    static std::optional<LocationFix> ParseFixedPosition(const std::string& text);
    // Forgets reported fixes, the feed and the tests' switches, and reads ORVEX_LOCATION and
    // ORVEX_LOCATION_FEED again (tests).
    static void ResetSource();

private:
    static bool s_ServicesEnabled;
    static bool s_HeadingAvailable;

    void Deliver(const LocationFix& fix);

    LocationManagerDelegate* m_Delegate = nullptr;
    double m_DesiredAccuracy = 0.0;
    double m_DistanceFilter = 0.0;
    bool m_UpdatingLocation = false;
    bool m_UpdatingHeading = false;
    bool m_HasDelivered = false;
    LocationFix m_LastDelivered;
};
