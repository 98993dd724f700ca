/*
 * Passes location fixes, headings and failures to the delegates of all managers that are updating.
 * They come from direct Report calls, from a scripted JSON feed played one event per call, or, for
 * fixes, from a fixed position in the environment. Managers enter themselves in a shared registry,
 * which the Report methods walk; fixes then go through Deliver and its distance filter. The last
 * fix, the feed and the fixed position are shared by all managers until ResetSource clears them.
 */
#include "Platform/CoreLocation/LocationManager.h"

#include "Platform/Posix/BoundedFileRead.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <iterator>
#include <numbers>
#include <sstream>
#include <vector>

namespace LocationManagerDetail
{
// A feed is a few thousand events at most.
constexpr std::size_t kMaxFeedBytes = 16u << 20;
// The byte bound alone would let far more through: at 11 bytes for {"wait":0} and its comma, 16
// MiB holds about 1.5 million events.
constexpr std::size_t kMaxFeedEvents = 100000;

// Never destroyed: managers held by other statics go at the end of the process in any order.
std::vector<LocationManager*>& Registry()
{
    static std::vector<LocationManager*>* s_Managers = new std::vector<LocationManager*>();
    return *s_Managers;
}
// The latest reported fix, kept so that a manager started later gets a position at once.
std::optional<LocationFix> s_LastFix;
// Kept apart from the value, since an unset or malformed variable also leaves s_FixedPosition
// empty and would otherwise be read again on each call.
bool s_FixedPositionRead = false;
std::optional<LocationFix> s_FixedPosition;

// One event of the scripted feed.
struct FeedEvent
{
    enum Kind
    {
        kFix,
        kHeading,
        kFailure,
        kWait,
    };
    Kind kind = kWait;
    LocationFix fix;
    // Without a time of its own, a fix is stamped when it is played, not when the feed is loaded.
    bool fixHasTimestamp = false;
    HeadingReading heading;
    int waitCalls = 0;
};

struct ScriptedFeed
{
    // Tells a loaded feed without events from no feed at all; only a loaded one decides whether
    // services are enabled.
    bool loaded = false;
    bool servicesEnabled = true;
    std::deque<FeedEvent> events;
    // Calls still to let pass for the current wait.
    int waiting = 0;
};
ScriptedFeed s_Feed;
bool s_FeedRead = false;

// Tries the environment once. The flag goes up before the load, so a failed file is not tried
// again, and a feed loaded by a direct call is not replaced by the environment's.
void ReadFeedFromEnvironment()
{
    if (s_FeedRead)
        return;
    s_FeedRead = true;
    const char* path = std::getenv("ORVEX_LOCATION_FEED");
    if (path != nullptr && path[0] != '\0' && !LocationManager::LoadScriptedFeed(path))
        std::fprintf(stderr, "The location feed \"%s\" could not be read.\n", path);
}

// A number member of a JSON object; false when it is missing or no finite number.
bool ReadNumber(const nlohmann::json& object, const char* name, double& value)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number())
        return false;
    const double number = found->get<double>();
    if (!std::isfinite(number))
        return false;
    // Written only on success, so a caller that ignores the result keeps its default.
    value = number;
    return true;
}

// The first key found decides, in the order fix, heading, error, wait: an item with both "fix" and
// "wait" is a fix. A false result makes the loader refuse the whole feed.
bool ParseFeedEvent(const nlohmann::json& item, FeedEvent& event)
{
    if (!item.is_object())
        return false;
    if (const auto fix = item.find("fix"); fix != item.end())
    {
        if (!fix->is_object())
            return false;
        event.kind = FeedEvent::kFix;
        // Latitude and longitude are required and are range-checked only once both have been read.
        // 90.0 is accepted, 90.5 is not.
        if (!ReadNumber(*fix, "latitude", event.fix.latitude) || !ReadNumber(*fix, "longitude", event.fix.longitude) ||
            std::fabs(event.fix.latitude) > 90.0 || std::fabs(event.fix.longitude) > 180.0)
            return false;
        // The remaining members are optional; a missing or non-numeric one leaves the default.
        ReadNumber(*fix, "altitude", event.fix.altitude);
        ReadNumber(*fix, "horizontalAccuracy", event.fix.horizontalAccuracy);
        ReadNumber(*fix, "verticalAccuracy", event.fix.verticalAccuracy);
        event.fixHasTimestamp = ReadNumber(*fix, "timestamp", event.fix.timestamp);
        return true;
    }
    if (const auto heading = item.find("heading"); heading != item.end())
    {
        if (!heading->is_object())
            return false;
        event.kind = FeedEvent::kHeading;
        ReadNumber(*heading, "magnetic", event.heading.magneticHeading);
        ReadNumber(*heading, "true", event.heading.trueHeading);
        ReadNumber(*heading, "x", event.heading.x);
        ReadNumber(*heading, "y", event.heading.y);
        ReadNumber(*heading, "z", event.heading.z);
        ReadNumber(*heading, "timestamp", event.heading.timestamp);
        return true;
    }
    // The key's presence is enough; its value is not looked at.
    if (item.contains("error"))
    {
        event.kind = FeedEvent::kFailure;
        return true;
    }
    if (const auto wait = item.find("wait"); wait != item.end())
    {
        // The upper bound also makes the cast to int below lossless.
        if (!wait->is_number_integer() || wait->get<long long>() < 0 || wait->get<long long>() > 1000000)
            return false;
        event.kind = FeedEvent::kWait;
        event.waitCalls = int(wait->get<long long>());
        return true;
    }
    return false;
}

const std::optional<LocationFix>& FixedPosition()
{
    if (!s_FixedPositionRead)
    {
        s_FixedPositionRead = true;
        const char* text = std::getenv("ORVEX_LOCATION");
        s_FixedPosition = text != nullptr ? LocationManager::ParseFixedPosition(text) : std::nullopt;
    }
    return s_FixedPosition;
}

// The great-circle distance in metres.
double DistanceMetres(const LocationFix& a, const LocationFix& b)
{
    // The haversine formula on a sphere of 6371 km radius; one degree of latitude comes to about
    // 111,195 metres.
    const double radians = std::numbers::pi / 180.0;
    const double dLatitude = (b.latitude - a.latitude) * radians;
    const double dLongitude = (b.longitude - a.longitude) * radians;
    const double h = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
                     std::cos(a.latitude * radians) * std::cos(b.latitude * radians) * std::sin(dLongitude / 2) *
                         std::sin(dLongitude / 2);
    // Rounding can lift the root slightly above 1 for opposite points, where asin would return
    // NaN; the min prevents that.
    return 2.0 * 6371000.0 * std::asin(std::min(1.0, std::sqrt(h)));
}

// A copy of the list: a delegate may start or stop managers while it is told.
std::vector<LocationManager*> Managers()
{
    return Registry();
}

// Needed while walking a copied list: a delegate may have destroyed a manager that is still in the
// copy. Only the pointer is compared, so a dead one is never followed.
bool IsManager(LocationManager* manager)
{
    const std::vector<LocationManager*>& managers = Registry();
    return std::find(managers.begin(), managers.end(), manager) != managers.end();
}
} // namespace LocationManagerDetail

LocationManager::LocationManager()
{
    LocationManagerDetail::Registry().push_back(this);
}

LocationManager::~LocationManager()
{
    std::vector<LocationManager*>& managers = LocationManagerDetail::Registry();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

bool LocationManager::s_ServicesEnabled = false;
bool LocationManager::s_HeadingAvailable = true;

bool LocationManager::LocationServicesEnabled()
{
    using namespace LocationManagerDetail;
    ReadFeedFromEnvironment();
    // A loaded feed has the last word, even when a fixed position or an earlier fix exists.
    if (s_Feed.loaded)
        return s_Feed.servicesEnabled;
    return s_ServicesEnabled || FixedPosition().has_value() || s_LastFix.has_value();
}

bool LocationManager::HeadingAvailable()
{
    LocationManagerDetail::ReadFeedFromEnvironment();
    return s_HeadingAvailable;
}

void LocationManager::StartUpdatingLocation()
{
    using namespace LocationManagerDetail;
    if (!LocationServicesEnabled())
    {
        m_UpdatingLocation = false;
        if (m_Delegate != nullptr)
            m_Delegate->DidFail();
        return;
    }
    // Both flags are set before anything is delivered, so a delegate that stops the manager from
    // its callback is not overruled afterwards. Clearing m_HasDelivered lets the first fix past
    // the distance filter.
    m_UpdatingLocation = true;
    m_HasDelivered = false;
    if (s_LastFix.has_value())
        Deliver(*s_LastFix);
    else if (FixedPosition().has_value())
    {
        // A copy, so each start gets the current time while the cached position stays as parsed.
        LocationFix fix = *FixedPosition();
        fix.timestamp = double(std::time(nullptr));
        Deliver(fix);
    }
}

void LocationManager::StopUpdatingLocation()
{
    m_UpdatingLocation = false;
}

void LocationManager::StartUpdatingHeading()
{
    // Without a compass the manager simply stays off; unlike a refused location start, the
    // delegate is not told.
    m_UpdatingHeading = HeadingAvailable();
}

void LocationManager::StopUpdatingHeading()
{
    m_UpdatingHeading = false;
}

void LocationManager::Deliver(const LocationFix& fix)
{
    // Measured from the last delivered fix, not the last reported one, so small steps add up. With
    // a filter of 10 metres and steps of 4 in one direction, those at 4 and 8 are held back and
    // the one at 12 is delivered.
    if (m_HasDelivered && m_DistanceFilter > 0.0 &&
        LocationManagerDetail::DistanceMetres(m_LastDelivered, fix) < m_DistanceFilter)
        return;
    m_HasDelivered = true;
    m_LastDelivered = fix;
    if (m_Delegate != nullptr)
        m_Delegate->DidUpdateLocation(fix);
}

void LocationManager::ReportLocation(const LocationFix& fix)
{
    using namespace LocationManagerDetail;
    // Stored even when no manager is updating, and before the delegates run, so one that starts a
    // manager from its callback gets this fix.
    s_LastFix = fix;
    for (LocationManager* manager : Managers())
    {
        if (IsManager(manager) && manager->m_UpdatingLocation)
            manager->Deliver(fix);
    }
}

// Headings are not stored, so a manager that starts later waits for the next one.
void LocationManager::ReportHeading(const HeadingReading& heading)
{
    using namespace LocationManagerDetail;
    for (LocationManager* manager : Managers())
    {
        if (IsManager(manager) && manager->m_UpdatingHeading && manager->m_Delegate != nullptr)
            manager->m_Delegate->DidUpdateHeading(heading);
    }
}

void LocationManager::ReportFailure()
{
    using namespace LocationManagerDetail;
    for (LocationManager* manager : Managers())
    {
        // A manager updating both location and heading is told once, and both stay on after the
        // failure.
        if (IsManager(manager) && (manager->m_UpdatingLocation || manager->m_UpdatingHeading) &&
            manager->m_Delegate != nullptr)
            manager->m_Delegate->DidFail();
    }
}

bool LocationManager::LoadScriptedFeed(const std::string& path)
{
    using namespace LocationManagerDetail;
    s_FeedRead = true;
    // The old feed goes first, so a file that cannot be read leaves no feed rather than the
    // previous one.
    s_Feed = ScriptedFeed();
    std::string text;
    int error = 0;
    if (ReadFileWithBound(path, kMaxFeedBytes, text, error) != BoundedFileRead::kRead)
        return false;
    return LoadScriptedFeedText(text);
}

bool LocationManager::LoadScriptedFeedText(std::string_view text)
{
    using namespace LocationManagerDetail;
    s_FeedRead = true;
    s_Feed = ScriptedFeed();
    if (text.size() > kMaxFeedBytes)
        return false;
    // With exceptions turned off, malformed text comes back as a discarded value, tested on the
    // next line.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return false;
    // Filled on the side and moved into s_Feed only after every item has parsed, so a bad last
    // event leaves no half-loaded feed.
    ScriptedFeed feed;
    feed.loaded = true;
    if (const auto enabled = document.find("servicesEnabled"); enabled != document.end())
    {
        if (!enabled->is_boolean())
            return false;
        feed.servicesEnabled = enabled->get<bool>();
    }
    bool compass = true;
    if (const auto found = document.find("compass"); found != document.end())
    {
        if (!found->is_boolean())
            return false;
        compass = found->get<bool>();
    }
    if (const auto events = document.find("events"); events != document.end())
    {
        if (!events->is_array() || events->size() > kMaxFeedEvents)
            return false;
        for (const nlohmann::json& item : *events)
        {
            FeedEvent event;
            if (!ParseFeedEvent(item, event))
                return false;
            feed.events.push_back(event);
        }
    }
    s_Feed = std::move(feed);
    s_HeadingAvailable = compass;
    return true;
}

// Plays at most one event per call. While no manager is updating nothing moves, not even the count
// of a wait.
bool LocationManager::PlayScriptedFeed()
{
    using namespace LocationManagerDetail;
    ReadFeedFromEnvironment();
    const std::vector<LocationManager*> managers = Registry();
    const bool listening = std::any_of(managers.begin(), managers.end(), [](const LocationManager* manager) {
        return manager->m_UpdatingLocation || manager->m_UpdatingHeading;
    });
    if (!listening || s_Feed.events.empty())
        return false;
    if (s_Feed.waiting > 0)
    {
        --s_Feed.waiting;
        return false;
    }
    // Copied and removed before it is reported, because a delegate may load another feed or reset
    // the source and so replace the queue.
    FeedEvent event = s_Feed.events.front();
    s_Feed.events.pop_front();
    switch (event.kind)
    {
        case FeedEvent::kFix:
            if (!event.fixHasTimestamp)
                event.fix.timestamp = double(std::time(nullptr));
            ReportLocation(event.fix);
            break;
        case FeedEvent::kHeading:
            // A time of 0 counts as not given.
            if (event.heading.timestamp == 0.0)
                event.heading.timestamp = double(std::time(nullptr));
            ReportHeading(event.heading);
            break;
        case FeedEvent::kFailure: ReportFailure(); break;
        // The call that takes the wait off the queue is its first. For a wait of 3 it sets waiting
        // to 2, two more calls return false, and the next plays an event. Waits of 0 and 1 both
        // cost just this call.
        case FeedEvent::kWait: s_Feed.waiting = std::max(0, event.waitCalls - 1); break;
    }
    return true;
}

int LocationManager::GetScriptedFeedEventsLeft()
{
    LocationManagerDetail::ReadFeedFromEnvironment();
    // A wait in progress has already left the queue and is not counted.
    return int(LocationManagerDetail::s_Feed.events.size());
}

// Reads "latitude,longitude", optionally followed by altitude and horizontal accuracy.
// "51.5,-0.1,35" gives an altitude of 35 and 10 for both accuracies.
std::optional<LocationFix> LocationManager::ParseFixedPosition(const std::string& text)
{
    std::vector<double> values;
    std::stringstream stream(text);
    std::string field;
    while (std::getline(stream, field, ','))
    {
        char* end = nullptr;
        const double value = std::strtod(field.c_str(), &end);
        // The whole field has to be a number: "12m" stops strtod at the m and is refused, as are
        // "nan" and "inf", which strtod itself accepts.
        if (field.empty() || end == field.c_str() || *end != '\0' || !std::isfinite(value))
            return std::nullopt;
        values.push_back(value);
    }
    if (values.size() < 2 || values.size() > 4 || std::fabs(values[0]) > 90.0 || std::fabs(values[1]) > 180.0)
        return std::nullopt;
    LocationFix fix;
    fix.latitude = values[0];
    fix.longitude = values[1];
    fix.altitude = values.size() > 2 ? values[2] : 0.0;
    fix.horizontalAccuracy = values.size() > 3 ? values[3] : 10.0;
    // Without an altitude the vertical accuracy is negative, which marks the altitude as not
    // valid.
    fix.verticalAccuracy = values.size() > 2 ? fix.horizontalAccuracy : -1.0;
    return fix;
}

// Managers stay registered and keep their updating flags; only the sources are forgotten. Clearing
// the two read flags makes the next query look at the environment again.
void LocationManager::ResetSource()
{
    using namespace LocationManagerDetail;
    s_LastFix.reset();
    s_FixedPositionRead = false;
    s_FixedPosition.reset();
    s_Feed = ScriptedFeed();
    s_FeedRead = false;
    s_ServicesEnabled = false;
    s_HeadingAvailable = true;
}
