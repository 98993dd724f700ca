/*
 * Carries a banner from its request to the lines its events write. Start calls RequestBanner,
 * which creates the view, binds the handlers and loads the ad; after that the kit's events drive
 * the code. Handlers go through WriteBannerLine, which stores the line as the output message and
 * then logs it. That message and the two flags are static, so all instances of the component share
 * them.
 */
#include "Scripts/App/AdBannerBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/Engine/Core/Logging.h"

namespace OrvexApp
{
namespace
{
void WriteBannerLine(Kestro::String* line)
{
    AdBannerBehaviour::set_outputMessage(line);
    OrvexEngine::Debug::Log(line);
}
} // namespace

Kestro::String* AdBannerBehaviour::s_OutputMessage;
bool AdBannerBehaviour::s_AdLoaded;
bool AdBannerBehaviour::s_AdFailed;

Kestro::String* AdBannerBehaviour::get_outputMessage()
{
    // A null, whether from before the first line or passed to the setter, is replaced by an empty
    // string that is then kept.
    if (s_OutputMessage == nullptr)
        s_OutputMessage = Kestro::String::New("");
    return s_OutputMessage;
}

void AdBannerBehaviour::Start()
{
    RequestBanner();
    // Without a placement RequestBanner returns before it creates a view. Show is called right
    // after the load is started and does not wait for the loaded event.
    if (m_BannerView != nullptr)
        m_BannerView->Show();
}

void AdBannerBehaviour::RequestBanner()
{
    const std::string placement = AppSettings::Get(AppSettings::kAdPlacementId);
    if (placement.empty())
    {
        // Logged directly, so the output message keeps its earlier value.
        OrvexEngine::Debug::LogWarning(Kestro::String::New(kNoPlacementLine));
        return;
    }
    using namespace AdKitBridge;
    m_BannerView = BannerView::New(Kestro::String::New(placement), AdSize::FullWidth, AdPosition::Bottom);
    // Handlers are bound before LoadAd, so an event raised during that call already finds them.
    // The loaded event has two, so one arrival writes two lines.
    m_BannerView->add_AdLoaded(AdHandler::Bind<&AdBannerBehaviour::HandleAdLoaded>(this));
    m_BannerView->add_AdLoaded(AdHandler::Bind<&AdBannerBehaviour::HandleAdLoadedAgain>(this));
    m_BannerView->add_AdFailedToLoad(AdHandler::Bind<&AdBannerBehaviour::HandleAdFailedToLoad>(this));
    m_BannerView->add_AdClosed(AdHandler::Bind<&AdBannerBehaviour::HandleAdClosed>(this));
    m_BannerView->add_AdLeavingApplication(AdHandler::Bind<&AdBannerBehaviour::HandleAdLeavingApplication>(this));
    m_BannerView->LoadAd(CreateAdRequest());
}

AdKitBridge::AdRequest* AdBannerBehaviour::CreateAdRequest()
{
    AdKitBridge::AdRequestBuilder* builder = AdKitBridge::AdRequestBuilder::New();
    for (const char* key : {AppSettings::kAdTestDevice1, AppSettings::kAdTestDevice2})
    {
        const std::string device = AppSettings::Get(key);
        // An empty setting adds no device; with both empty the request is built without test
        // devices.
        if (!device.empty())
            builder->AddTestDevice(Kestro::String::New(device));
    }
    return builder->Build();
}

void AdBannerBehaviour::HandleAdLoaded(Kestro::Object*, AdKitBridge::AdEventArgs*)
{
    s_AdLoaded = true;
    s_AdFailed = false;
    WriteBannerLine(Kestro::String::New(kLoadedLine));
}

void AdBannerBehaviour::HandleAdLoadedAgain(Kestro::Object*, AdKitBridge::AdEventArgs*)
{
    WriteBannerLine(Kestro::String::New(kLoadedAgainLine));
}

void AdBannerBehaviour::HandleAdFailedToLoad(Kestro::Object*, AdKitBridge::AdEventArgs* args)
{
    // s_AdLoaded is left alone, so a failure after an earlier arrival leaves both flags true.
    s_AdFailed = true;
    // The cast relies on this handler being bound to the failure event alone. Without arguments or
    // a message, the line is just the prefix.
    auto* failure = static_cast<AdKitBridge::AdFailedToLoadEventArgs*>(args);
    std::string line = kFailedLine;
    if (failure != nullptr && failure->m_Message != nullptr)
        line += failure->m_Message->ToUTF8();
    WriteBannerLine(Kestro::String::New(line));
}

void AdBannerBehaviour::HandleAdClosed(Kestro::Object*, AdKitBridge::AdEventArgs*)
{
    WriteBannerLine(Kestro::String::New(kClosedLine));
}

void AdBannerBehaviour::HandleAdLeavingApplication(Kestro::Object*, AdKitBridge::AdEventArgs*)
{
    WriteBannerLine(Kestro::String::New(kLeavingLine));
}
} // namespace OrvexApp

KESTRO_CLASS(OrvexApp::AdBannerBehaviour, OrvexEngine::MonoBehaviour, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "AdBannerBehaviour")
{
    using OrvexApp::AdBannerBehaviour;
    // The registered names are separate strings, so renaming a C++ member does not change the name
    // registered for it.
    c.Field("bannerView", &AdBannerBehaviour::m_BannerView, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.StaticField("outputMessage", &AdBannerBehaviour::s_OutputMessage, Kestro::kFieldPrivate);
    c.StaticField("adLoaded", &AdBannerBehaviour::s_AdLoaded, Kestro::kFieldPrivate);
    c.StaticField("adFailed", &AdBannerBehaviour::s_AdFailed, Kestro::kFieldPrivate);
    c.Method<&AdBannerBehaviour::get_outputMessage>("get_outputMessage");
    c.Method<&AdBannerBehaviour::set_outputMessage>("set_outputMessage");
    c.Method<&AdBannerBehaviour::Start>("Start");
    c.Method<&AdBannerBehaviour::RequestBanner>("RequestBanner");
    c.Method<&AdBannerBehaviour::CreateAdRequest>("CreateAdRequest");
    c.Method<&AdBannerBehaviour::HandleAdLoaded>("HandleAdLoaded");
    c.Method<&AdBannerBehaviour::HandleAdLoadedAgain>("HandleAdLoadedAgain");
    c.Method<&AdBannerBehaviour::HandleAdFailedToLoad>("HandleAdFailedToLoad");
    c.Method<&AdBannerBehaviour::HandleAdClosed>("HandleAdClosed");
    c.Method<&AdBannerBehaviour::HandleAdLeavingApplication>("HandleAdLeavingApplication");
}
