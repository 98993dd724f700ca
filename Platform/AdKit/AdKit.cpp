/*
 * Keeps views, request builders and requests in memory under plain numbers and writes a line of
 * text for calls that succeed. A caller makes a view, fills a builder, builds a request from it
 * and loads that into the view; calls naming an unknown view or request return false and leave no
 * line. All functions share the one Kit object, and events travel the other way, from RaiseEvent
 * to the installed sink.
 */
#include "Platform/AdKit/AdKit.h"

#include <map>

namespace AdKit
{
namespace
{
struct Kit
{
    // Views, builders and requests count separately from 1, so 0 never names any of them.
    std::int32_t nextView = 1;
    std::int32_t nextBuilder = 1;
    std::int32_t nextRequest = 1;
    std::map<std::int32_t, std::string> views;
    std::map<std::int32_t, std::vector<std::string>> builders;
    std::map<std::int32_t, std::vector<std::string>> requests;
    std::vector<std::string> record;
    EventSink sink = nullptr;
};

// Built on first use, so it is ready even for a call made while other statics are being set up.
Kit& TheKit()
{
    static Kit s_Kit;
    return s_Kit;
}

const char* SizeName(BannerSize size)
{
    return size == BannerSize::FullWidth ? "full-width" : "standard";
}

const char* PositionName(BannerPosition position)
{
    return position == BannerPosition::Bottom ? "bottom" : "top";
}

const char* EventName(BannerEvent event)
{
    switch (event)
    {
        case BannerEvent::Loaded: return "loaded";
        case BannerEvent::FailedToLoad: return "failed to load";
        case BannerEvent::Closed: return "closed";
        case BannerEvent::LeavingApplication: return "leaving application";
    }
    // Reached when a number outside the enumerators was cast to BannerEvent.
    return "unknown";
}
} // namespace

std::int32_t CreateBannerView(const std::string& placement, BannerSize size, BannerPosition position)
{
    Kit& kit = TheKit();
    const std::int32_t view = kit.nextView++;
    kit.views[view] = placement;
    kit.record.push_back("create(" + placement + ", " + SizeName(size) + ", " + PositionName(position) + ")");
    return view;
}

bool Subscribe(std::int32_t view, BannerEvent event)
{
    Kit& kit = TheKit();
    if (kit.views.count(view) == 0)
        return false;
    kit.record.push_back(std::string("subscribe(") + EventName(event) + ")");
    return true;
}

std::int32_t CreateRequestBuilder()
{
    Kit& kit = TheKit();
    const std::int32_t builder = kit.nextBuilder++;
    // The lookup itself inserts an empty list, which lets AddTestDevice find the builder.
    kit.builders[builder];
    return builder;
}

void AddTestDevice(std::int32_t builder, const std::string& device)
{
    auto found = TheKit().builders.find(builder);
    if (found != TheKit().builders.end())
        found->second.push_back(device);
}

std::int32_t BuildRequest(std::int32_t builder)
{
    Kit& kit = TheKit();
    const std::int32_t request = kit.nextRequest++;
    auto found = kit.builders.find(builder);
    // Taken as a copy, so the builder can be used again and later devices do not change this
    // request. An unknown builder still yields a request, recorded as "request()".
    std::vector<std::string> devices = found != kit.builders.end() ? found->second : std::vector<std::string>();
    std::string line = "request(";
    for (std::size_t i = 0; i < devices.size(); ++i)
        line += (i == 0 ? "" : ", ") + devices[i];
    kit.record.push_back(line + ")");
    // The move empties devices, so it has to come after the line has been put together.
    kit.requests[request] = std::move(devices);
    return request;
}

bool LoadRequest(std::int32_t view, std::int32_t request)
{
    Kit& kit = TheKit();
    if (kit.views.count(view) == 0 || kit.requests.count(request) == 0)
        return false;
    kit.record.push_back("load");
    return true;
}

bool ShowBannerView(std::int32_t view)
{
    Kit& kit = TheKit();
    if (kit.views.count(view) == 0)
        return false;
    kit.record.push_back("show");
    return true;
}

std::vector<std::string> RequestTestDevices(std::int32_t request)
{
    auto found = TheKit().requests.find(request);
    return found != TheKit().requests.end() ? found->second : std::vector<std::string>();
}

void SetEventSink(EventSink sink)
{
    TheKit().sink = sink;
}

void RaiseEvent(std::int32_t view, BannerEvent event, const std::string& message)
{
    Kit& kit = TheKit();
    // The text pointer belongs to message; a sink that wants to keep the text has to copy it.
    if (kit.sink != nullptr && kit.views.count(view) != 0)
        kit.sink(view, static_cast<std::int32_t>(event), message.c_str());
}

const std::vector<std::string>& RecordedCalls()
{
    return TheKit().record;
}

void Reset()
{
    Kit& kit = TheKit();
    // Held aside because the assignment below replaces the whole Kit. The counters restart too, so
    // a number from before a reset may later name a new view.
    const EventSink sink = kit.sink;
    kit = Kit();
    kit.sink = sink;
}
} // namespace AdKit
