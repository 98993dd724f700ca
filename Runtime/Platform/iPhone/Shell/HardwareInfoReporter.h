#pragma once
// The hardware statistics report: once per installation a description of the device and its
// graphics capabilities, and afterwards a short update whenever the application resumes at least
// 30 minutes after its previous pause or resume. Both are URL-encoded form posts to a statistics
// service.
//
// The reporter is off unless an endpoint is configured: the user defaults "OrvexHardwareStatsURL"
// (an https base URL; empty or absent switches the reporter off, and an http:// or other address is
// refused with one log line) and "OrvexHardwareStatsSalt" (the text agreed with the service that
// starts the hashed values; required). Without an endpoint it registers nothing, posts nothing and
// leaves the "StatsDone" preference alone. Nothing is sent without the player setting
// submitAnalytics either, and the advertising identifier only while the user allows tracking.
// Reports go out as web requests (certificates verified); their answers are not read.

#include "Runtime/PlayerInterface/PlayerHelpers.h"

#include <string>

struct GraphicsCaps;

struct HardwareReportEndpoint
{
    // The service's base URL ("https://stats.example.org"); empty switches the reporter off.
    std::string baseURL;
    // The fixed text that starts the hashed values, agreed with the service.
    std::string salt;
    // Posts the form to the URL with "Content-Type: application/x-www-form-urlencoded"; the answer
    // is not read. Null: a web request, kept until the next one of its kind or the shutdown.
    void (*post)(const std::string& url, const std::string& form) = nullptr;
    // The once-per-installation mark: whether the first report went out, and setting it (before the
    // post, so that a failed post is not repeated). Null: the "StatsDone" player preference.
    bool (*isStatsDone)() = nullptr;
    void (*setStatsDone)() = nullptr;
};

void SetHardwareReportEndpoint(const HardwareReportEndpoint& endpoint);
bool IsHardwareReportConfigured();
// The endpoint of the user defaults above (web requests, the "StatsDone" preference): answers
// whether the reporter is now configured. An address that is not https is refused with the log line
// "Hardware statistics: the address \"<url>\" is not https; nothing is reported.", a missing salt with
// "Hardware statistics: no salt is set; nothing is reported.".
bool ConfigureHardwareReportFromSettings();

// The values of the first report, gathered from the device, the capabilities, the screen manager
// and the settings (see BuildHardwareReportForm for how they are sent).
struct HardwareReportValues
{
    std::string os;
    std::string cpu;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion; // already trimmed (TrimDriverVersion)
    std::string gfxDriver;
    int gfxShader = 0;
    int gfxApi = -1; // -1 without a device
    unsigned gfxTex = 1;
    unsigned gfxRt = 1;
    unsigned gfxFlags = 1;
    int cpuCount = 0;
    int cpuFrequency = 0;
    int ramMB = 0;
    int vramMB = 0;
    unsigned screenWidth = 0;
    unsigned screenHeight = 0;
    int dpi = 0;
    int platform = kRuntimePlatform;
    unsigned flags = 0;
    std::string hash;
    std::string appId;
    std::string uuid;
    std::string model;
    std::string engineVersion;
    std::string build;
    std::string projectId;
};

// The form text of the first report, in the service's field order.
std::string BuildHardwareReportForm(const HardwareReportValues& values);
// The update form: it starts with "&". The advertising identifier goes only with tracking allowed.
std::string BuildHardwareUpdateForm(const std::string& projectId, const std::string* advertisingIdentifier,
                                    bool advertisingTrackingEnabled, const std::string& language,
                                    const std::string& engineVersion, const std::string& os, const std::string& appId,
                                    const std::string& uuid, int platform);

// Form escaping: a space becomes "+"; bytes below 0x20 or above 0x7E and the characters
// @&;:<>=?"'/\!#%+ become "%" and two lower-case hexadecimal digits; every other byte stays.
std::string UrlEscapeFormValue(const std::string& text);
// The API version text without the driver version: when the driver text is not empty, not longer
// than the API text, and first occurs in it at position 2 or later, that occurrence and the one
// character before it are removed.
std::string TrimDriverVersion(const std::string& apiVersion, const std::string& driverVersion);
// The capability bit sets (bit 0 always set).
unsigned GraphicsTextureFormatBits(const GraphicsCaps& caps);
unsigned GraphicsRenderTextureFormatBits(const GraphicsCaps& caps);
unsigned GraphicsFeatureBits(const GraphicsCaps& caps);
// 32 lower-case hexadecimal digits of the MD5 digest of the text.
std::string MD5Hex(const std::string& text);

// The reporter's steps. The first report starts with graphics (SendHardwareReport), pauses and
// resumes drive the update (OnPauseChanged, with the time in seconds since the epoch), and the
// player's clean-up ends it (ShutdownHardwareReporter). The advertising identifier joins the
// update once the platform gives one.
void SendHardwareReport();
void OnHardwarePauseChanged(bool paused, long long now);
void OnHardwareAdvertisingIdentifier(const std::string& identifier, bool trackingEnabled, const std::string& error);
void ShutdownHardwareReporter();
// How many reports went out (first reports, updates), for tests.
int GetHardwareReportCount();
int GetHardwareUpdateCount();
// Forgets the schedule and the registration (tests).
void ResetHardwareReporter();

// Makes the engine start and end the reporter with graphics and at clean-up. Once per process.
void RegisterHardwareReporterCallbacks();
