#pragma once
// The device's location and compass. A location manager that updates its location tells its
// delegate of every fix; one that updates its heading, of every compass reading. This machine has
// no receiver: fixes and headings come from a reporting source (a test, a tool) through
// ReportLocation and ReportHeading, and ORVEX_LOCATION ("latitude,longitude[,altitude[,accuracy]]",
// degrees and metres) gives a fixed position, reported when a manager starts updating. Without
// either, location services count as disabled.
//
// Main thread only: reports reach the delegates at once, on the calling thread.
//
//   LocationManager manager;
//   manager.SetDelegate(&myDelegate);
//   manager.StartUpdatingLocation();
//   LocationManager::ReportLocation(fix);          // the source: myDelegate hears of it

#include <optional>
#include <string>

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

    // Whether a source of fixes exists: a fixed position, or a reporting source that reported.
    static bool LocationServicesEnabled();
    // The reporting source's side: to every manager updating.
    static void ReportLocation(const LocationFix& fix);
    static void ReportHeading(const HeadingReading& heading);
    // The fixed position of a text in ORVEX_LOCATION's form; none for a malformed text or a
    // latitude or longitude out of range.
    static std::optional<LocationFix> ParseFixedPosition(const std::string& text);
    // Forgets reported fixes and reads ORVEX_LOCATION again (tests).
    static void ResetSource();

private:
    void Deliver(const LocationFix& fix);

    LocationManagerDelegate* m_Delegate = nullptr;
    double m_DesiredAccuracy = 0.0;
    double m_DistanceFilter = 0.0;
    bool m_UpdatingLocation = false;
    bool m_UpdatingHeading = false;
    bool m_HasDelivered = false;
    LocationFix m_LastDelivered;
};
