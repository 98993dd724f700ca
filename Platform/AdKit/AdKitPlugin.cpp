// The kit's plugin: the native side of the application's ad bridge, one internal call per kit
// operation. Texts arrive as script strings; the event sink is a native function of the bridge.
#include "Platform/AdKit/AdKit.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"

namespace AdKit
{
namespace
{
// A null script string becomes an empty text, so the kit's functions always get a real
// std::string.
std::string PluginText(Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : std::string();
}

// The numbers are cast as they come. Any size other than 1 is recorded as "standard", and any
// position other than 1 as "top".
std::int32_t Plugin_CreateBannerView(Kestro::String* placement, std::int32_t size, std::int32_t position)
{
    return CreateBannerView(PluginText(placement), static_cast<BannerSize>(size),
                            static_cast<BannerPosition>(position));
}

// A number that is no BannerEvent is still recorded for a known view, as "subscribe(unknown)".
bool Plugin_Subscribe(std::int32_t view, std::int32_t event)
{
    return Subscribe(view, static_cast<BannerEvent>(event));
}

std::int32_t Plugin_CreateRequestBuilder()
{
    return CreateRequestBuilder();
}

void Plugin_AddTestDevice(std::int32_t builder, Kestro::String* device)
{
    AddTestDevice(builder, PluginText(device));
}

std::int32_t Plugin_BuildRequest(std::int32_t builder)
{
    return BuildRequest(builder);
}

bool Plugin_LoadRequest(std::int32_t view, std::int32_t request)
{
    return LoadRequest(view, request);
}

bool Plugin_ShowBannerView(std::int32_t view)
{
    return ShowBannerView(view);
}

// The pointer must be a function of exactly the EventSink type, since RaiseEvent calls it as one.
// Null removes the sink, and events are then dropped.
void Plugin_SetEventSink(void* sink)
{
    SetEventSink(reinterpret_cast<EventSink>(sink));
}
} // namespace

// The names are plain strings tied to the wrappers only here, so renaming an operation on either
// side means changing its string as well.
void RegisterPluginCalls()
{
    Kestro::RegisterInternalCall("AdKitBridge.Externs::CreateBannerView", &Plugin_CreateBannerView);
    Kestro::RegisterInternalCall("AdKitBridge.Externs::Subscribe", &Plugin_Subscribe);
    Kestro::RegisterInternalCall("AdKitBridge.Externs::CreateRequestBuilder", &Plugin_CreateRequestBuilder);
    Kestro::RegisterInternalCall("AdKitBridge.Externs::AddTestDevice", &Plugin_AddTestDevice);
    Kestro::RegisterInternalCall("AdKitBridge.Externs::BuildRequest", &Plugin_BuildRequest);
    Kestro::RegisterInternalCall("AdKitBridge.Externs::LoadRequest", &Plugin_LoadRequest);
    Kestro::RegisterInternalCall("AdKitBridge.Externs::ShowBannerView", &Plugin_ShowBannerView);
    Kestro::RegisterInternalCall("AdKitBridge.Externs::SetEventSink", &Plugin_SetEventSink);
}
} // namespace AdKit
