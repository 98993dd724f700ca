#pragma once
// The advertising kit, as a stand-in: banner views made from a placement identifier, a size and a
// screen position, ad requests built with test-device identifiers, loading a request into a view
// and showing it. Nothing is shown and nothing is sent: every call is recorded, in order, as one
// line of text, and a test (or a tool) raises a view's events, which go to the installed sink.
//   int view = AdKit::CreateBannerView("placement", AdKit::BannerSize::FullWidth, AdKit::BannerPosition::Bottom);
//   AdKit::RaiseEvent(view, AdKit::BannerEvent::FailedToLoad, "no fill");
//   AdKit::RecordedCalls();   // {"create(placement, full-width, bottom)", ...}
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace AdKit
{
enum class BannerSize : std::int32_t
{
    Standard = 0,
    // As wide as the screen, the height chosen by the kit.
    FullWidth = 1,
};

enum class BannerPosition : std::int32_t
{
    Top = 0,
    Bottom = 1,
};

enum class BannerEvent : std::int32_t
{
    Loaded = 0,
    FailedToLoad = 1,
    Closed = 2,
    LeavingApplication = 3,
};

// Receives a view's events (the message is empty except for a failure). Scripts hand it over as a
// plain function of integers (a BannerEvent's number), and it is called as that type.
typedef void (*EventSink)(std::int32_t view, std::int32_t event, const char* message);

// A new view's number (from 1); recorded as "create(<placement>, <size>, <position>)".
std::int32_t CreateBannerView(const std::string& placement, BannerSize size, BannerPosition position);
// Recorded as "subscribe(<event>)"; false for a view that was never made.
bool Subscribe(std::int32_t view, BannerEvent event);
// A new request builder's number, its test devices added one at a time.
std::int32_t CreateRequestBuilder();
void AddTestDevice(std::int32_t builder, const std::string& device);
// The built request's number; recorded as "request(<device>, ...)".
std::int32_t BuildRequest(std::int32_t builder);
// Recorded as "load"; false for an unknown view or request.
bool LoadRequest(std::int32_t view, std::int32_t request);
// Recorded as "show"; false for an unknown view.
bool ShowBannerView(std::int32_t view);
// The test devices of a built request (empty for an unknown one).
std::vector<std::string> RequestTestDevices(std::int32_t request);

void SetEventSink(EventSink sink);
// Hands the event to the sink, when one is installed and the view exists.
void RaiseEvent(std::int32_t view, BannerEvent event, const std::string& message = std::string());

const std::vector<std::string>& RecordedCalls();
// Forgets the views, requests and the record; the sink stays.
void Reset();

// Registers the internal calls of the application's ad bridge ("AdKitBridge.Externs::...").
void RegisterPluginCalls();
} // namespace AdKit
