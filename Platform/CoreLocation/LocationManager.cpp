#include "Platform/CoreLocation/LocationManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <sstream>
#include <vector>

namespace LocationManagerDetail
{
// Never destroyed: managers held by other statics go at the end of the process in any order.
std::vector<LocationManager*>& Registry()
{
    static std::vector<LocationManager*>* s_Managers = new std::vector<LocationManager*>();
    return *s_Managers;
}
std::optional<LocationFix> s_LastFix;
bool s_FixedPositionRead = false;
std::optional<LocationFix> s_FixedPosition;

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
    const double radians = std::numbers::pi / 180.0;
    const double dLatitude = (b.latitude - a.latitude) * radians;
    const double dLongitude = (b.longitude - a.longitude) * radians;
    const double h = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
                     std::cos(a.latitude * radians) * std::cos(b.latitude * radians) * std::sin(dLongitude / 2) *
                         std::sin(dLongitude / 2);
    return 2.0 * 6371000.0 * std::asin(std::min(1.0, std::sqrt(h)));
}

// A copy of the list: a delegate may start or stop managers while it is told.
std::vector<LocationManager*> Managers()
{
    return Registry();
}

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

bool LocationManager::LocationServicesEnabled()
{
    using namespace LocationManagerDetail;
    return FixedPosition().has_value() || s_LastFix.has_value();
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
    m_UpdatingLocation = true;
    m_HasDelivered = false;
    if (s_LastFix.has_value())
        Deliver(*s_LastFix);
    else
    {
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
    m_UpdatingHeading = true;
}

void LocationManager::StopUpdatingHeading()
{
    m_UpdatingHeading = false;
}

void LocationManager::Deliver(const LocationFix& fix)
{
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
    s_LastFix = fix;
    for (LocationManager* manager : Managers())
    {
        if (IsManager(manager) && manager->m_UpdatingLocation)
            manager->Deliver(fix);
    }
}

void LocationManager::ReportHeading(const HeadingReading& heading)
{
    using namespace LocationManagerDetail;
    for (LocationManager* manager : Managers())
    {
        if (IsManager(manager) && manager->m_UpdatingHeading && manager->m_Delegate != nullptr)
            manager->m_Delegate->DidUpdateHeading(heading);
    }
}

std::optional<LocationFix> LocationManager::ParseFixedPosition(const std::string& text)
{
    std::vector<double> values;
    std::stringstream stream(text);
    std::string field;
    while (std::getline(stream, field, ','))
    {
        char* end = nullptr;
        const double value = std::strtod(field.c_str(), &end);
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
    fix.verticalAccuracy = values.size() > 2 ? fix.horizontalAccuracy : -1.0;
    return fix;
}

void LocationManager::ResetSource()
{
    using namespace LocationManagerDetail;
    s_LastFix.reset();
    s_FixedPositionRead = false;
    s_FixedPosition.reset();
}
