/*
 * Posts one full description of the device and application, then shorter updates as the player
 * resumes. When graphics are ready, the endpoint is read from the settings unless one is already
 * set, the pause callback is registered and the first report goes out if it is not marked as done.
 * Later pause changes decide by elapsed time whether an update is due. The endpoint, the due time,
 * the advertising state and the requests are shared statics with no lock here.
 */
#include "Runtime/Platform/iPhone/Shell/HardwareInfoReporter.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/SerializedFile/SerializedFileTypes.h"
#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"
#include "Runtime/Platform/iPhone/Shell/DeviceInfo.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"
#include "Runtime/PlayerInterface/PlayerHelpers.h"
#include "Runtime/PlayerInterface/ScreenManager.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace HardwareInfoReporterDetail
{
HardwareReportEndpoint s_Endpoint;
bool s_Registered = false;
long long s_NextUpdateDue = 0;
std::string s_AdvertisingIdentifier;
bool s_AdvertisingTracking = false;
int s_Reports = 0;
int s_Updates = 0;

// The two web requests of the default post: the first report's and the latest update's.
WWW* s_FirstReportRequest = nullptr;
WWW* s_UpdateRequest = nullptr;

const char kFirstReportPath[] = "/HWStats.cgi";
const char kUpdatePath[] = "/HWStatsUpdate.cgi";
// In seconds, the unit of the time passed to OnHardwarePauseChanged.
const long long kUpdateInterval = 30 * 60;

// Bit 0 always set, then bit i + 1 for each entry i that holds.
template<size_t N>
unsigned BitSet(const bool (&set)[N])
{
    // Entries 0 and 2 of three give 1 + 2 + 8 = 11. With a 32-bit unsigned there is room for 31
    // entries; the longest list here has 13.
    unsigned bits = 1;
    for (size_t i = 0; i < N; ++i)
    {
        if (set[i])
            bits |= 1U << (i + 1);
    }
    return bits;
}

// The bit set of the formats a support table marks, in the order listed.
template<size_t N>
unsigned FormatBits(const bool* supported, const int (&formats)[N])
{
    // The listed numbers index the support table directly and are not checked, so each must lie
    // within it.
    bool listed[N];
    for (size_t i = 0; i < N; ++i)
        listed[i] = supported[formats[i]];
    return BitSet(listed);
}

std::string Decimal(long long value)
{
    return std::to_string(value);
}

// Takes the pointer by reference and clears it, so releasing the same slot twice does nothing the
// second time.
void ReleaseRequest(WWW*& request)
{
    if (request != nullptr)
        request->Release();
    request = nullptr;
}

// An endpoint with its own post function gets the URL and form, and the kept request is left
// alone. Otherwise the slot's previous request is released before the new one replaces it, so at
// most one request of each kind is held.
void Post(const char* path, const std::string& form, WWW*& kept)
{
    const std::string url = s_Endpoint.baseURL + path;
    if (s_Endpoint.post != nullptr)
    {
        s_Endpoint.post(url, form);
        return;
    }
    WWWHeaders headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    ReleaseRequest(kept);
    kept = WWW::Create(url.c_str(), form.data(), SInt32(form.size()), headers);
}

// The done mark lives behind the endpoint's function when there is one, else in the player
// preferences. SetStatsDone makes the same choice on its own, so an endpoint should supply both
// functions or neither.
bool IsStatsDone()
{
    if (s_Endpoint.isStatsDone != nullptr)
        return s_Endpoint.isStatsDone();
    return PlayerPrefs::GetInt("StatsDone", 0) != 0;
}

void SetStatsDone()
{
    if (s_Endpoint.setStatsDone != nullptr)
    {
        s_Endpoint.setStatsDone();
        return;
    }
    PlayerPrefs::SetInt("StatsDone", 1);
    PlayerPrefs::Sync();
}

// A missing key and a value that is not text both give an empty string, which the caller treats as
// not set.
std::string SettingText(UserDefaults& defaults, const char* key)
{
    const std::optional<UserDefaults::Value> value = defaults.ValueForKey(key);
    return value && value->kind == UserDefaults::Value::kString ? value->text : std::string();
}

// The registered callback. It only adds the clock, so the timing rule itself can be driven with
// chosen times.
void OnPauseChangedNow(bool paused)
{
    OnHardwarePauseChanged(paused, static_cast<long long>(std::time(nullptr)));
}

// An endpoint set earlier in code takes precedence over the settings. If neither supplies an
// address, SendHardwareReport returns without doing anything.
void StartWithGraphics()
{
    if (!IsHardwareReportConfigured())
        ConfigureHardwareReportFromSettings();
    SendHardwareReport();
}

const char* TextOrNull(const char* text)
{
    return text != nullptr ? text : "(null)";
}

// The device, the screen and the build settings may each be absent; their fields then keep the
// defaults of HardwareReportValues.
HardwareReportValues GatherValues()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const ShellPlayerSettings settings = ReadShellPlayerSettings();
    HardwareReportValues values;
    values.os = GetOperatingSystem();
    values.cpu = GetProcessorType();
    values.gfxName = caps.rendererString;
    values.gfxVendor = caps.vendorString;
    values.gfxVersion = TrimDriverVersion(caps.apiVersionString, caps.driverVersionString);
    values.gfxDriver = caps.driverVersionString;
    values.gfxShader = caps.shaderLevel;
    if (GfxDevice* device = GetGfxDevice())
        values.gfxApi = device->GetRenderer();
    values.gfxTex = GraphicsTextureFormatBits(caps);
    values.gfxRt = GraphicsRenderTextureFormatBits(caps);
    values.gfxFlags = GraphicsFeatureBits(caps);
    values.cpuCount = GetProcessorCount();
    values.cpuFrequency = GetProcessorFrequency();
    values.ramMB = GetPhysicalMemoryMB();
    values.vramMB = int(caps.videoMemoryMB);
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        values.screenWidth = unsigned(screen->GetWidth());
        values.screenHeight = unsigned(screen->GetHeight());
        values.dpi = int(screen->GetDPI());
    }
    values.platform = GetRuntimePlatform();
    // Two capabilities in bits 24 and 25; both together give 16777216 + 33554432 = 50331648.
    values.flags = (caps.hasDepthTextures ? 1U << 24 : 0U) | (caps.hasShadowSamplers ? 1U << 25 : 0U);
    values.uuid = TextOrNull(GetDeviceIdentifier());
    // Must follow the assignments above, as it reads the fields already filled in. They are joined
    // without separators, so a change in their order or text changes the hash. The salt enters the
    // digest but is not a field of the form.
    values.hash = MD5Hex(s_Endpoint.salt + values.uuid + values.os + values.cpu + values.gfxName + values.gfxVendor +
                         values.gfxVersion);
    values.appId = settings.bundleIdentifier;
    values.model = TextOrNull(GetDeviceModel());
    values.engineVersion = ORVEX_SERIALIZED_ENGINE_VERSION;
    if (const BuildSettings* build = GetBuildSettingsIfExists())
        values.build = build->GetVersion().c_str();
    values.projectId = settings.cloudProjectId;
    return values;
}

void SendUpdateReport()
{
    const ShellPlayerSettings settings = ReadShellPlayerSettings();
    std::string language;
    GetSystemLanguageCode(language, GetSystemLanguage());
    // An empty advertising identifier is passed as null, which leaves both advertising fields out
    // of the form.
    const std::string form = BuildHardwareUpdateForm(
        settings.cloudProjectId, s_AdvertisingIdentifier.empty() ? nullptr : &s_AdvertisingIdentifier,
        s_AdvertisingTracking, language, ORVEX_SERIALIZED_ENGINE_VERSION, GetOperatingSystem(),
        settings.bundleIdentifier, TextOrNull(GetDeviceIdentifier()), GetRuntimePlatform());
    // Counts updates handed to Post, not updates that arrived.
    ++s_Updates;
    Post(kUpdatePath, form, s_UpdateRequest);
}
} // namespace HardwareInfoReporterDetail

// Replaces the whole endpoint, its functions included, so values from an earlier one do not
// linger.
void SetHardwareReportEndpoint(const HardwareReportEndpoint& endpoint)
{
    HardwareInfoReporterDetail::s_Endpoint = endpoint;
}

bool IsHardwareReportConfigured()
{
    return !HardwareInfoReporterDetail::s_Endpoint.baseURL.empty();
}

// Fills a local endpoint and stores it only after every check has passed, so a failure leaves the
// current one as it was. A missing address is silent, since reporting is then simply not set up; a
// wrong scheme or a missing salt is logged.
bool ConfigureHardwareReportFromSettings()
{
    using namespace HardwareInfoReporterDetail;
    UserDefaults& defaults = UserDefaults::Standard();
    HardwareReportEndpoint endpoint;
    endpoint.baseURL = SettingText(defaults, "OrvexHardwareStatsURL");
    endpoint.salt = SettingText(defaults, "OrvexHardwareStatsSalt");
    if (endpoint.baseURL.empty())
        return false;
    // Reports name the device: they travel encrypted to a verified host or not at all.
    if (endpoint.baseURL.rfind("https://", 0) != 0)
    {
        ErrorString(("Hardware statistics: the address \"" + endpoint.baseURL + "\" is not https; nothing is reported.")
                        .c_str());
        return false;
    }
    if (endpoint.salt.empty())
    {
        ErrorString("Hardware statistics: no salt is set; nothing is reported.");
        return false;
    }
    // The report paths begin with "/", so a slash left at the end of the address would be doubled.
    while (!endpoint.baseURL.empty() && endpoint.baseURL.back() == '/')
        endpoint.baseURL.pop_back();
    s_Endpoint = endpoint;
    return true;
}

// Encodes a value for a form body: "a b&c" becomes "a+b%26c". "+" is itself reserved and becomes
// "%2b", so it cannot be confused with a space. Text beyond ASCII is escaped byte by byte.
std::string UrlEscapeFormValue(const std::string& text)
{
    static const char kReserved[] = "@&;:<>=?\"'/\\!#%+";
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
    {
        // Plain char may be signed; without the cast a byte such as 0xC3 would be negative, fail
        // the range tests as intended here and print with extra digits.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ')
        {
            escaped += '+';
        }
        else if (byte < 0x20 || byte > 0x7E || std::strchr(kReserved, byte) != nullptr)
        {
            // Room for "%", two digits and the terminator.
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02x", byte);
            escaped += hex;
        }
        else
        {
            escaped += c;
        }
    }
    return escaped;
}

// Removes the driver version and the one character before it: "OpenGL ES 3.0 1.2" with driver
// "1.2" is found at 14, so 4 characters go from 13 on and "OpenGL ES 3.0" is left. The text comes
// back whole when the driver version is empty, longer or not found, or starts before index 2,
// where nothing would remain in front of it.
std::string TrimDriverVersion(const std::string& apiVersion, const std::string& driverVersion)
{
    if (driverVersion.empty() || driverVersion.size() > apiVersion.size())
        return apiVersion;
    const size_t at = apiVersion.find(driverVersion);
    if (at == std::string::npos || at < 2)
        return apiVersion;
    std::string trimmed = apiVersion;
    trimmed.erase(at - 1, driverVersion.size() + 1);
    return trimmed;
}

unsigned GraphicsTextureFormatBits(const GraphicsCaps& caps)
{
    // A format's place in the list decides its bit: 12 is bit 1, 33 is bit 2. Inserting or
    // reordering entries would change what the later bits mean to whoever reads the reports.
    const int kFormats[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
    return HardwareInfoReporterDetail::FormatBits(caps.supportsTextureFormat, kFormats);
}

unsigned GraphicsRenderTextureFormatBits(const GraphicsCaps& caps)
{
    const int kFormats[] = {1, 3, 2, 11, 8, 14, 13};
    return HardwareInfoReporterDetail::FormatBits(caps.supportsRenderTextureFormat, kFormats);
}

unsigned GraphicsFeatureBits(const GraphicsCaps& caps)
{
    // The order fixes the bits here too. With compute shaders alone, entry 1 sets bit 2 and the
    // result is 1 + 4 = 5.
    const bool features[] = {
        caps.npotSupport == 2,
        caps.hasComputeShaders,
        caps.hasInstancing,
        caps.hasFlagC,
        caps.hasShadowSamplersCopy,
        caps.hasSparseTextures,
        caps.hasHalfVertexFormat,
        caps.reserved2 != 0,
        caps.hasFlagA,
        caps.shadowFlags[0],
        caps.hasFlagDefaultOn,
        caps.hasTimerQuery,
        caps.has3DTextures,
    };
    return HardwareInfoReporterDetail::BitSet(features);
}

// Gives 32 lower-case hexadecimal digits for the 16 digest bytes, or an empty string if the digest
// fails.
std::string MD5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return std::string();
    std::string hex;
    for (unsigned int i = 0; i < length; ++i)
    {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Text values are escaped, so an "&" in a renderer name cannot begin a new field. Numbers go in as
// they are, since digits and a minus sign need no escaping.
std::string BuildHardwareReportForm(const HardwareReportValues& v)
{
    using namespace HardwareInfoReporterDetail;
    std::string form = "os=" + UrlEscapeFormValue(v.os);
    form += "&cpu=" + UrlEscapeFormValue(v.cpu);
    form += "&gfxname=" + UrlEscapeFormValue(v.gfxName);
    form += "&gfxvendor=" + UrlEscapeFormValue(v.gfxVendor);
    form += "&gfxversion=" + UrlEscapeFormValue(v.gfxVersion);
    form += "&gfxdriver=" + UrlEscapeFormValue(v.gfxDriver);
    form += "&gfxshader=" + Decimal(v.gfxShader);
    // A negative number means there is no graphics API to name, and the field is left out.
    if (v.gfxApi >= 0)
        form += "&gfxapi=" + Decimal(v.gfxApi);
    form += "&gfxtex=" + Decimal(v.gfxTex);
    form += "&gfxrt=" + Decimal(v.gfxRt);
    form += "&gfxflags=" + Decimal(v.gfxFlags);
    form += "&cpucount=" + Decimal(v.cpuCount);
    form += "&cpufreq=" + Decimal(v.cpuFrequency);
    form += "&ram=" + Decimal(v.ramMB);
    form += "&vram=" + Decimal(v.vramMB);
    // The spaces around the "x" are escaped as well: 1920 by 1080 is sent as "1920+x+1080".
    form += "&screen=" + UrlEscapeFormValue(Decimal(v.screenWidth) + " x " + Decimal(v.screenHeight));
    form += "&dpi=" + Decimal(v.dpi);
    form += "&platform=" + Decimal(v.platform);
    form += "&flags=" + Decimal(v.flags);
    form += "&hash=" + UrlEscapeFormValue(v.hash);
    form += "&appId=" + UrlEscapeFormValue(v.appId);
    form += "&uuid=" + UrlEscapeFormValue(v.uuid);
    form += "&model=" + UrlEscapeFormValue(v.model);
    form += "&orvex=" + UrlEscapeFormValue(v.engineVersion);
    form += "&build=" + UrlEscapeFormValue(v.build);
    if (!v.projectId.empty())
        form += "&projectId=" + UrlEscapeFormValue(v.projectId);
    return form;
}

std::string BuildHardwareUpdateForm(const std::string& projectId, const std::string* advertisingIdentifier,
                                    bool advertisingTrackingEnabled, const std::string& language,
                                    const std::string& engineVersion, const std::string& os, const std::string& appId,
                                    const std::string& uuid, int platform)
{
    std::string form;
    if (!projectId.empty())
        form += "&projectId=" + UrlEscapeFormValue(projectId);
    if (advertisingIdentifier != nullptr)
    {
        // The identifier follows the user across applications: it goes only while tracking is
        // allowed; the flag alone says that it is not.
        if (advertisingTrackingEnabled)
            form += "&adId=" + UrlEscapeFormValue(*advertisingIdentifier);
        // The sense is inverted: 0 when tracking is allowed, 1 when it is limited.
        form += "&limitAdTracking=" + std::to_string(advertisingTrackingEnabled ? 0 : 1);
    }
    form += "&lang=" + UrlEscapeFormValue(language);
    form += "&orvex=" + UrlEscapeFormValue(engineVersion);
    form += "&os=" + UrlEscapeFormValue(os);
    form += "&appId=" + UrlEscapeFormValue(appId);
    form += "&uuid=" + UrlEscapeFormValue(uuid);
    form += "&platform=" + std::to_string(platform);
    return form;
}

void SendHardwareReport()
{
    using namespace HardwareInfoReporterDetail;
    if (!IsHardwareReportConfigured())
        return;
    if (!s_Registered)
    {
        // Registered ahead of the checks below, so an installation whose first report is already
        // done still sends updates. The flag takes the result of Register, so a failed
        // registration is tried again on the next call.
        s_Registered = GetGlobalCallbacks().playerPauseChanged.Register(&OnPauseChangedNow);
    }
    if (!IsInteractiveSession() || !ReadShellPlayerSettings().submitAnalytics)
        return;
    if (IsStatsDone())
        return;
    // Marked before the post, so the first report is attempted once; a request that fails is not
    // repeated at the next start.
    SetStatsDone();
    ++s_Reports;
    Post(kFirstReportPath, BuildHardwareReportForm(GatherValues()), s_FirstReportRequest);
}

// Sends an update on a resume once the due time is reached, then moves the due time on every call,
// sent or not. A pause at 1000 makes it 2800; a resume at 2000 sends nothing and moves it to 3800.
// The due time starts at 0, so the first resume can send at once.
void OnHardwarePauseChanged(bool paused, long long now)
{
    using namespace HardwareInfoReporterDetail;
    if (!ReadShellPlayerSettings().submitAnalytics)
        return;
    if (s_Registered && !paused && now >= s_NextUpdateDue)
        SendUpdateReport();
    s_NextUpdateDue = now + kUpdateInterval;
}

// An error changes nothing. The first identifier received is kept, and later calls update only the
// tracking flag.
void OnHardwareAdvertisingIdentifier(const std::string& identifier, bool trackingEnabled, const std::string& error)
{
    using namespace HardwareInfoReporterDetail;
    if (!error.empty())
        return;
    if (s_AdvertisingIdentifier.empty())
    {
        s_AdvertisingIdentifier = identifier;
        OnPauseChangedNow(false);
    }
    s_AdvertisingTracking = trackingEnabled;
}

void ShutdownHardwareReporter()
{
    using namespace HardwareInfoReporterDetail;
    // Unregistered before the requests are released, so a later pause change cannot start a new
    // one through this callback.
    if (s_Registered)
        GetGlobalCallbacks().playerPauseChanged.Unregister(&OnPauseChangedNow);
    s_Registered = false;
    ReleaseRequest(s_FirstReportRequest);
    ReleaseRequest(s_UpdateRequest);
}

int GetHardwareReportCount()
{
    return HardwareInfoReporterDetail::s_Reports;
}

int GetHardwareUpdateCount()
{
    return HardwareInfoReporterDetail::s_Updates;
}

// Returns the counters, timing and advertising state to their starting values. The endpoint and
// the stored done mark are kept, so a first report already marked as done stays so.
void ResetHardwareReporter()
{
    using namespace HardwareInfoReporterDetail;
    ShutdownHardwareReporter();
    s_NextUpdateDue = 0;
    s_AdvertisingIdentifier.clear();
    s_AdvertisingTracking = false;
    s_Reports = 0;
    s_Updates = 0;
}

void RegisterHardwareReporterCallbacks()
{
    // Makes repeated calls harmless. ResetHardwareReporter does not clear it, so these two
    // callbacks are registered once per process.
    static bool s_CallbacksRegistered = false;
    if (s_CallbacksRegistered)
        return;
    s_CallbacksRegistered = true;
    GetGlobalCallbacks().initializedEngineGraphics.Register(&HardwareInfoReporterDetail::StartWithGraphics);
    GetGlobalCallbacks().playerQuit.Register(&ShutdownHardwareReporter);
}
