#include "Platform/Kestro/Exception.h"
#include "Scripts/App/AppEngineSeams.h"
#include "Scripts/App/AppNumbers.h"
#include "Scripts/App/AppObjects.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/App/PlaceListReader.h"
#include "Scripts/App/VisualEffects.h"
#include "Scripts/Engine/Animation/Animation.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Web/WebRequests.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/ServiceUrls.h"
#include "Scripts/Map/TileBehaviour.h"

#include <algorithm>
#include <string>

namespace OrvexApp
{
namespace PlaceMarkersDetail
{
struct DemoRegion
{
    float latitudeFrom, latitudeTo, longitudeFrom, longitudeTo;
};
constexpr DemoRegion kDemoRegions[] = {
    {37.090240F, 37.999989F, -96.712891F, -95.712891F},
    {-26.274399F, -25.274399F, 133.775131F, 134.775131F},
    {-40.900558F, -39.900558F, 174.885971F, 175.885971F},
};

OrvexEngine::Texture* LoadIcon(Kestro::String* iconNumber)
{
    const std::string number = iconNumber != nullptr ? iconNumber->ToUTF8() : std::string();
    return GetAppEngineCalls().LoadTexture(Kestro::String::New(MainUIBehaviour::kIconPathPrefix + number));
}

void SetNoticeActive(MainUIBehaviour* owner, bool active)
{
    if (OrvexEngine::Object::op_Implicit(owner->m_NoticePanel))
        GameObjectOf(owner->m_NoticePanel)->SetActive(active);
}

bool Holds(OrvexSlippyMap::MapBehaviour* map, OrvexSlippyMap::MarkerBehaviour* marker)
{
    for (OrvexSlippyMap::MarkerBehaviour* held : map->get_Markers())
        if (held == marker)
            return true;
    return false;
}

} // namespace PlaceMarkersDetail

void MainUIBehaviour::StartPlaceListDownload()
{
    StartCoroutine(PlaceListDownload());
}

Kestro::IEnumerator* MainUIBehaviour::PlaceListDownload()
{
    auto* routine = static_cast<PlaceListRoutine*>(Kestro::Object::New(Kestro::ClassOf<PlaceListRoutine*>()));
    routine->m_Owner = this;
    return AsEnumerator(routine);
}

bool PlaceListRoutine::MoveNext()
{
    m_Current = nullptr;
    if (m_State == 0)
    {
        m_Owner->SetNoticeText(MainUIBehaviour::kLoadingPlacesText);
        PlaceMarkersDetail::SetNoticeActive(m_Owner, true);
        const std::string url = AppSettings::Get(AppSettings::kPlaceListUrl);
        if (!AppSettings::IsAllowedServiceUrl(url))
        {
            MainUIBehaviour::LogWarning("The place list's address is not set to an https address.");
            m_Owner->SetNoticeText(MainUIBehaviour::kPlacesFailedText);
            m_Current = m_Owner->StartCoroutine(m_Owner->ShowThenHide(MainUIBehaviour::kFailureNoticeSeconds));
            m_State = 2;
            return true;
        }
        m_Request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
        // The transfer itself stops at the list's byte bound: a larger reply is never held whole.
        const double maxBytes =
            AppSettings::GetNumber(AppSettings::kPlaceListMaxBytes, MainUIBehaviour::kDefaultPlaceListMaxBytes);
        if (maxBytes >= 1.0 && maxBytes < 2147483647.0)
            m_Request->CtorMaxBodySize(Kestro::String::New(url), static_cast<std::int32_t>(maxBytes));
        else
            m_Request->Ctor(Kestro::String::New(url));
        // Polled each frame rather than waited on, so that a reply that never ends is given up.
        m_Waited = 0.0;
        m_Timeout = AppSettings::GetNumberInRange(AppSettings::kPlaceListTimeout, 0.0, AppSettings::kMaxTimeoutSeconds)
                        .value_or(MainUIBehaviour::kDefaultPlaceListTimeout);
        m_State = 1;
        return true;
    }
    if (m_State == 3)
    {
        if (MakeMarkers())
            return true; // the next few in the next frame
        MainUIBehaviour::Log("The place list gave " + std::to_string(m_Owner->m_PlaceMarkers.Count()) + " places.");
        m_Pending = Kestro::ArrayRef<double>();
        m_Current = m_Owner->StartCoroutine(m_Owner->ShowThenHide(m_Notice));
        m_State = 2;
        return true;
    }
    if (m_State != 1 || m_Request == nullptr)
        return false;
    if (!m_Request->get_isDone())
    {
        m_Waited += OrvexEngine::Time::get_deltaTime();
        if (m_Waited < m_Timeout)
            return true;
        MainUIBehaviour::LogWarning("The place list did not arrive within " + FormatDecimal(m_Timeout) +
                                    " seconds; it is given up.");
        m_Request->Dispose();
        m_Request = nullptr;
        m_Owner->SetNoticeText(MainUIBehaviour::kPlacesFailedText);
        m_Current = m_Owner->StartCoroutine(m_Owner->ShowThenHide(MainUIBehaviour::kFailureNoticeSeconds));
        m_State = 2;
        return true;
    }
    OrvexEngine::WWW* request = m_Request;
    m_Request = nullptr;
    Kestro::String* error = request->get_error();
    Kestro::String* text = error == nullptr ? request->get_text() : nullptr;
    request->Dispose();
    m_Notice = MainUIBehaviour::kListNoticeSeconds;
    if (error != nullptr)
    {
        MainUIBehaviour::LogWarning("The place list could not be loaded: " + error->ToUTF8());
        m_Owner->SetNoticeText(MainUIBehaviour::kPlacesFailedText);
        m_Notice = MainUIBehaviour::kFailureNoticeSeconds;
    }
    else if (text == nullptr || text->GetLength() == 0)
    {
        MainUIBehaviour::Log("The place list is empty.");
        m_Owner->SetNoticeText(MainUIBehaviour::kNoPlacesText);
        m_Notice = MainUIBehaviour::kFailureNoticeSeconds;
    }
    else
    {
        // Whatever the reply holds, the notice closes: a bad reply is logged, not thrown.
        Kestro::Exception* failure = Kestro::CatchExceptions([this, text] { ReadReply(text); });
        if (failure != nullptr)
        {
            MainUIBehaviour::LogWarning("The place list could not be read: " + failure->GetMessageUTF8());
            m_Owner->SetNoticeText(MainUIBehaviour::kPlacesFailedText);
            m_Notice = MainUIBehaviour::kFailureNoticeSeconds;
        }
        else
        {
            m_State = 3;
            return MoveNext();
        }
    }
    m_Current = m_Owner->StartCoroutine(m_Owner->ShowThenHide(m_Notice));
    m_State = 2;
    return true;
}

void PlaceListRoutine::ReadReply(Kestro::String* reply)
{
    const double maxBytes =
        AppSettings::GetNumber(AppSettings::kPlaceListMaxBytes, MainUIBehaviour::kDefaultPlaceListMaxBytes);
    const double maxPlaces =
        AppSettings::GetNumberInRange(AppSettings::kPlaceListMaxPlaces, 0.0, AppSettings::kMaxPlaceListPlaces)
            .value_or(MainUIBehaviour::kDefaultPlaceListMaxPlaces);
    // The text's UTF-16 length bounds its UTF-8 bytes from below; the bytes are what is checked.
    if (static_cast<double>(reply->GetLength()) > maxBytes)
        Kestro::Raise<Kestro::FormatException>("The reply is over " + FormatDecimal(maxBytes) +
                                               " bytes long; it is not read.");
    const std::string text = reply->ToUTF8();
    if (static_cast<double>(text.size()) > maxBytes)
        Kestro::Raise<Kestro::FormatException>("The reply is over " + FormatDecimal(maxBytes) +
                                               " bytes long; it is not read.");
    const std::size_t limit = static_cast<std::size_t>(maxPlaces);
    const PlaceListReading read =
        ReadPlaceList(text, MainUIBehaviour::kPlaceListMember, MainUIBehaviour::kLongitudeMember,
                      MainUIBehaviour::kLatitudeMember, limit);
    // A reply without the list says nothing about the places: the markers shown stay.
    if (!read.error.empty())
        Kestro::Raise<Kestro::FormatException>(read.error);
    MainUIBehaviour* owner = m_Owner;
    // The new list replaces the markers of the previous one.
    OrvexSlippyMap::MapBehaviour* map = owner->m_MapBehaviour;
    for (OrvexSlippyMap::MarkerBehaviour* marker : owner->m_PlaceMarkers)
    {
        if (OrvexEngine::Object::op_Implicit(map) && OrvexEngine::Object::op_Implicit(marker) &&
            PlaceMarkersDetail::Holds(map, marker))
            map->RemoveMarker(marker);
    }
    owner->m_PlaceMarkers.Clear();
    if (read.skipped > 0)
        MainUIBehaviour::LogWarning("The place list has " + std::to_string(read.skipped) +
                                    " entries without usable coordinates; they were skipped.");
    const std::size_t usable = read.entries - read.skipped;
    if (usable > read.places.size())
        MainUIBehaviour::LogWarning("The place list has " + std::to_string(usable) + " places; only the first " +
                                    std::to_string(read.places.size()) + " are shown.");
    m_Pending = Kestro::ArrayRef<double>::New(static_cast<std::int32_t>(read.places.size() * 2));
    for (std::size_t i = 0; i < read.places.size(); ++i)
    {
        m_Pending.SetAt(static_cast<std::int32_t>(i * 2), read.places[i].longitude);
        m_Pending.SetAt(static_cast<std::int32_t>(i * 2 + 1), read.places[i].latitude);
    }
    m_NextPending = 0;
}

bool PlaceListRoutine::MakeMarkers()
{
    const std::int32_t count = m_Pending ? m_Pending.Length() / 2 : 0;
    const std::int32_t end = std::min(count, m_NextPending + MainUIBehaviour::kPlaceMarkersPerFrame);
    for (; m_NextPending < end; ++m_NextPending)
    {
        OrvexSlippyMap::MarkerBehaviour* marker =
            m_Owner->AddPlaceMarker(m_Pending.GetAt(m_NextPending * 2), m_Pending.GetAt(m_NextPending * 2 + 1),
                                    MainUIBehaviour::RandomIconNumber());
        m_Owner->m_PlaceMarkers.Add(marker);
    }
    return m_NextPending < count;
}

Kestro::String* MainUIBehaviour::RandomIconNumber()
{
    return Kestro::String::New(std::to_string(OrvexEngine::Random::Range(1, 8)));
}

OrvexSlippyMap::MarkerBehaviour* MainUIBehaviour::AddPlaceMarker(double longitude, double latitude,
                                                                 Kestro::String* iconNumber)
{
    return CreatePlaceMarker(longitude, latitude, PlaceMarkersDetail::LoadIcon(iconNumber));
}

OrvexSlippyMap::MarkerBehaviour* MainUIBehaviour::CreatePlaceMarker(double longitude, double latitude,
                                                                    OrvexEngine::Texture* texture)
{
    return BuildMarker(longitude, latitude, texture, kPlaceMarkerQueue, 1.5F / 5.0F, OrvexEngine::Vector3{0, 1, 0},
                       false);
}

OrvexSlippyMap::MarkerBehaviour* MainUIBehaviour::AddMarkerAtMapCentre()
{
    Kestro::ArrayRef<double> centre = m_MapBehaviour->get_CentreWgs84();
    return AddPlaceMarker(centre.GetAt(0), centre.GetAt(1), Kestro::String::New(kCentreIconNumber));
}

OrvexSlippyMap::MarkerBehaviour* MainUIBehaviour::AddRandomDemoMarker()
{
    const PlaceMarkersDetail::DemoRegion& region = PlaceMarkersDetail::kDemoRegions[OrvexEngine::Random::Range(0, 3)];
    m_DemoLatitude = static_cast<double>(OrvexEngine::Random::Range(region.latitudeFrom, region.latitudeTo));
    m_DemoLongitude = static_cast<double>(OrvexEngine::Random::Range(region.longitudeFrom, region.longitudeTo));
    return CreateRandomDemoMarker(m_DemoLongitude, m_DemoLatitude);
}

OrvexSlippyMap::MarkerBehaviour* MainUIBehaviour::CreateRandomDemoMarker(double longitude, double latitude)
{
    m_DemoIconPath = Kestro::String::New(std::string(kIconPathPrefix) + RandomIconNumber()->ToUTF8());
    m_DemoIconTexture = GetAppEngineCalls().LoadTexture(m_DemoIconPath);
    return CreateDemoMarker(longitude, latitude, m_DemoIconTexture);
}

OrvexSlippyMap::MarkerBehaviour* MainUIBehaviour::CreateDemoMarker(double longitude, double latitude,
                                                                   OrvexEngine::Texture* texture)
{
    return BuildMarker(longitude, latitude, texture, kStartMarkerQueue, 1.0F / 7.0F, OrvexEngine::Vector3{0, 1, 0},
                       false);
}

OrvexSlippyMap::MarkerBehaviour* MainUIBehaviour::BuildMarker(double longitude, double latitude,
                                                              OrvexEngine::Texture* texture, std::int32_t renderQueue,
                                                              float scale, OrvexEngine::Vector3 axis,
                                                              bool positionMarker)
{
    OrvexSlippyMap::TileBehaviour* tile = OrvexSlippyMap::TileBehaviour::CreateTileTemplate(
        nullptr, static_cast<std::int32_t>(OrvexSlippyMap::TileAnchor::MiddleCentre));
    OrvexEngine::GameObject* quad = tile->get_gameObject();
    GetAppEngineCalls().SetMarkerMaterial(quad, texture, renderQueue);
    quad->get_transform()->set_localScale(OrvexEngine::Vector3{scale, scale, scale});
    CameraFacingBillboard* billboard = quad->AddComponent<CameraFacingBillboard>();
    billboard->m_BillboardAxis = axis;
    OrvexEngine::GameObject* shown = OrvexEngine::Object::Instantiate(quad);
    if (positionMarker)
    {
        if (OrvexEngine::Object::op_Implicit(m_LocationClip))
        {
            m_LocationAnimation = shown->AddComponent<OrvexEngine::Animation>();
            m_LocationAnimation->AddClip(m_LocationClip, m_LocationClip->get_name());
        }
    }
    OrvexSlippyMap::MarkerBehaviour* marker = nullptr;
    Kestro::ArrayRef<double> coordinates = OrvexSlippyMap::NewPair(longitude, latitude);
    if (positionMarker)
        marker = m_MapBehaviour->CreateMarkerKeepingPosition<PositionMarkerBehaviour>(Kestro::String::New(""),
                                                                                      coordinates, shown);
    else
        marker = m_MapBehaviour->CreateMarker<PlaceMarkerBehaviour>(Kestro::String::New(""), coordinates, shown);
    OrvexEngine::Object::DestroyImmediate(quad);
    return marker;
}
} // namespace OrvexApp
