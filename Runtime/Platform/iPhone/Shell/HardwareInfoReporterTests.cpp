#include "Runtime/Platform/iPhone/Shell/HardwareInfoReporter.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"
#include "Runtime/Platform/iPhone/Shell/DeviceInfo.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackCollector.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HardwareInfoReporterTests
{
std::vector<std::string> s_Posts;
bool s_StatsDone = false;
bool s_SubmitAnalytics = true;

void RecordPost(const std::string& url, const std::string& form)
{
    s_Posts.push_back(url + " " + form.substr(0, form.find('&', 1)));
}
bool IsStatsDone()
{
    return s_StatsDone;
}
void SetStatsDone()
{
    s_StatsDone = true;
}
void ReadSettings(ShellPlayerSettings& settings)
{
    settings.submitAnalytics = s_SubmitAnalytics;
}

class HardwareInfoReporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The report asks for the device identifier, which is kept in the Library folder.
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, m_Library.Path());
        UserDefaults::ResetStandard();
        ResetHardwareReporter();
        s_Posts.clear();
        s_StatsDone = false;
        s_SubmitAnalytics = true;
        SetShellPlayerSettingsReader(&ReadSettings);
    }
    void TearDown() override
    {
        ResetHardwareReporter();
        SetHardwareReportEndpoint(HardwareReportEndpoint());
        SetShellPlayerSettingsReader(nullptr);
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, "");
        UserDefaults::ResetStandard();
        // The collector's certificate is trusted by the test that configured it only.
        SetURLConnectionTrustedCertificates("");
    }
    // The endpoint of the user defaults, at the collector's case (https unless said otherwise).
    static bool ConfigureCollector(const std::string& testCase, bool secure = true)
    {
        LoopbackCollector& collector = LoopbackCollector::Get();
        SetURLConnectionTrustedCertificates(collector.CertificatePath());
        const std::string path = "/collect/" + testCase;
        UserDefaults::Standard().SetString("OrvexHardwareStatsURL",
                                           secure ? collector.SecureURL(path) : collector.URL(path));
        UserDefaults::Standard().SetString("OrvexHardwareStatsSalt", "salt-from-the-settings-0123456");
        return ConfigureHardwareReportFromSettings();
    }
    // The value of a form field (still escaped).
    static std::string Field(const std::string& form, const std::string& name)
    {
        const size_t at = ("&" + form).find("&" + name + "=");
        if (at == std::string::npos)
            return "(absent)";
        const size_t begin = at + name.size() + 1;
        return form.substr(begin, form.find('&', begin) - begin);
    }
    static void Configure()
    {
        HardwareReportEndpoint endpoint;
        endpoint.baseURL = "https://stats.test";
        endpoint.salt = "0123456789012345678901234567";
        endpoint.post = &RecordPost;
        endpoint.isStatsDone = &IsStatsDone;
        endpoint.setStatsDone = &SetStatsDone;
        SetHardwareReportEndpoint(endpoint);
    }

    TestTemporaryFolder m_Library;
};

TEST_F(HardwareInfoReporterTest, WithoutAnEndpointNothingIsRegisteredOrPosted)
{
    EXPECT_FALSE(ConfigureHardwareReportFromSettings());
    EXPECT_FALSE(IsHardwareReportConfigured());
    SendHardwareReport();
    GetGlobalCallbacks().playerPauseChanged.Invoke(false);
    EXPECT_TRUE(s_Posts.empty());
    EXPECT_FALSE(s_StatsDone);
}

TEST_F(HardwareInfoReporterTest, TheFirstReportGoesOutOncePerInstallation)
{
    Configure();
    SendHardwareReport();
    ASSERT_EQ(1U, s_Posts.size());
    EXPECT_EQ(0U, s_Posts[0].rfind("https://stats.test/HWStats.cgi os=", 0));
    EXPECT_TRUE(s_StatsDone);
    // The next launch finds the mark set.
    ResetHardwareReporter();
    SendHardwareReport();
    EXPECT_EQ(1U, s_Posts.size());
}

TEST_F(HardwareInfoReporterTest, UpdatesGoOutOnResumesThirtyMinutesApart)
{
    Configure();
    s_StatsDone = true;
    SendHardwareReport();
    // The first resume after start sends one at once.
    OnHardwarePauseChanged(false, 1000);
    OnHardwarePauseChanged(true, 1100);
    OnHardwarePauseChanged(false, 1100 + 1799);
    OnHardwarePauseChanged(true, 5000);
    OnHardwarePauseChanged(false, 5000 + 1800);
    EXPECT_EQ(2, GetHardwareUpdateCount());
    EXPECT_EQ(2U, s_Posts.size());
    EXPECT_EQ("https://stats.test/HWStatsUpdate.cgi &lang=", s_Posts[0].substr(0, 43));
}

TEST_F(HardwareInfoReporterTest, WithoutConsentNothingIsPostedAndTheScheduleStandsStill)
{
    Configure();
    s_SubmitAnalytics = false;
    SendHardwareReport();
    OnHardwarePauseChanged(false, 1000);
    // Consent given later: the due time never moved, so the first resume sends at once.
    s_SubmitAnalytics = true;
    OnHardwarePauseChanged(false, 1001);
    EXPECT_EQ(1U, s_Posts.size());
    EXPECT_FALSE(s_StatsDone);
}

TEST_F(HardwareInfoReporterTest, ReportsGoToTheConfiguredHttpsAddressWithTheSaltOfTheSettings)
{
    ASSERT_TRUE(LoopbackCollector::Get().IsRunning());
    ASSERT_TRUE(ConfigureCollector("stats-first"));
    SendHardwareReport();
    const std::vector<std::string> lines = LoopbackCollector::Get().WaitForLines("stats-first", 1);
    ASSERT_EQ(1U, lines.size());
    ASSERT_EQ(0U, lines[0].rfind("POST /HWStats.cgi os=", 0)) << lines[0];
    const std::string form = lines[0].substr(std::string("POST /HWStats.cgi ").size());
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(MD5Hex(std::string("salt-from-the-settings-0123456") + GetDeviceIdentifier() + GetOperatingSystem() +
                     GetProcessorType() + caps.rendererString + caps.vendorString +
                     TrimDriverVersion(caps.apiVersionString, caps.driverVersionString)),
              Field(form, "hash"));
    EXPECT_EQ(UrlEscapeFormValue(GetOperatingSystem()), Field(form, "os"));
    // The mark is the player preference; the next launch posts nothing at start.
    EXPECT_EQ(1, PlayerPrefs::GetInt("StatsDone", 0));
    ResetHardwareReporter();
    SendHardwareReport();
    // The first resume after start sends an update.
    OnHardwarePauseChanged(false, 1000);
    const std::vector<std::string> after = LoopbackCollector::Get().WaitForLines("stats-first", 2);
    ASSERT_EQ(2U, after.size());
    EXPECT_EQ(0U, after[1].rfind("POST /HWStatsUpdate.cgi &lang=", 0)) << after[1];
    EXPECT_EQ(UrlEscapeFormValue(GetOperatingSystem()), Field(after[1].substr(24), "os"));
    EXPECT_EQ(1, GetHardwareUpdateCount());
}

TEST_F(HardwareInfoReporterTest, AnAddressThatIsNotHttpsOrAMissingSaltIsRefused)
{
    ASSERT_TRUE(LoopbackCollector::Get().IsRunning());
    {
        LogCapture log;
        log.ExpectError("Hardware statistics: the address \"" + LoopbackCollector::Get().URL("/collect/stats-plain") +
                        "\" is not https; nothing is reported.");
        EXPECT_FALSE(ConfigureCollector("stats-plain", false));
    }
    EXPECT_FALSE(IsHardwareReportConfigured());
    {
        LogCapture log;
        log.ExpectError("Hardware statistics: no salt is set; nothing is reported.");
        UserDefaults::Standard().SetString("OrvexHardwareStatsURL", "https://127.0.0.1:9/stats");
        UserDefaults::Standard().Remove("OrvexHardwareStatsSalt");
        EXPECT_FALSE(ConfigureHardwareReportFromSettings());
    }
    SendHardwareReport();
    OnHardwarePauseChanged(false, 1000);
    EXPECT_EQ(0, GetHardwareReportCount() + GetHardwareUpdateCount());
    EXPECT_TRUE(LoopbackCollector::Get().Lines("stats-plain").empty());
    EXPECT_EQ(0, PlayerPrefs::GetInt("StatsDone", 0));
}

TEST(HardwareReportForm, EscapingTrimmingBitsAndFieldOrder)
{
    EXPECT_EQ("ACME+%26+Co.%2fGPU%40%3a%3b%3c%3e%3d%3f%22%27%5c%21%23%25%2b%0a%c3%a9~",
              UrlEscapeFormValue("ACME & Co./GPU@:;<>=?\"'\\!#%+\n\xC3\xA9~"));

    const struct
    {
        const char* api;
        const char* driver;
        const char* sent;
    } kVersions[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2 ", "", "OpenGL ES 3.2 "},
        {"1.2 driver", "1.2", "1.2 driver"},     // found at the first character: left whole
        {"x1.2 and 1.2", "1.2", "x1.2 and 1.2"}, // first found at the second character
        {"ES 3 v7 v7", "v7", "ES 3 v7"},         // only the first occurrence goes
        {"short", "much longer text", "short"},
    };
    for (const auto& v : kVersions)
        EXPECT_EQ(v.sent, TrimDriverVersion(v.api, v.driver)) << v.api;

    GraphicsCaps caps;
    for (bool& supported : caps.supportsTextureFormat)
        supported = false;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = false;
    caps.supportsTextureFormat[33] = true;
    caps.supportsTextureFormat[18] = true;
    caps.supportsRenderTextureFormat[13] = true;
    EXPECT_EQ(1U | 1U << 2 | 1U << 9, GraphicsTextureFormatBits(caps));
    EXPECT_EQ(1U | 1U << 7, GraphicsRenderTextureFormatBits(caps));

    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", MD5Hex(""));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", MD5Hex("abc"));

    HardwareReportValues values;
    values.os = "Linux 6.1";
    values.cpu = "x86_64";
    values.gfxVendor = "A & B";
    values.screenWidth = 640;
    values.screenHeight = 1136;
    values.hash = "h";
    values.appId = "com.example.map";
    values.uuid = "U";
    values.model = "M 1/2";
    values.engineVersion = "5.3.4p5";
    values.build = "5.3.4p5";
    EXPECT_EQ("os=Linux+6.1&cpu=x86_64&gfxname=&gfxvendor=A+%26+B&gfxversion=&gfxdriver=&gfxshader=0&gfxtex=1&gfxrt=1"
              "&gfxflags=1&cpucount=0&cpufreq=0&ram=0&vram=0&screen=640+x+1136&dpi=0&platform=8&flags=0&hash=h"
              "&appId=com.example.map&uuid=U&model=M+1%2f2&orvex=5.3.4p5&build=5.3.4p5",
              BuildHardwareReportForm(values));
    values.gfxApi = 11;
    values.projectId = "p&q";
    const std::string withDevice = BuildHardwareReportForm(values);
    EXPECT_NE(std::string::npos, withDevice.find("&gfxshader=0&gfxapi=11&gfxtex="));
    EXPECT_EQ("&projectId=p%26q", withDevice.substr(withDevice.size() - 16));

    const std::string advertising = "AD";
    EXPECT_EQ("&projectId=p&adId=AD&limitAdTracking=0&lang=en&orvex=5.3.4p5&os=Linux+6.1&appId=a%2fb&uuid=U&platform=8",
              BuildHardwareUpdateForm("p", &advertising, true, "en", "5.3.4p5", "Linux 6.1", "a/b", "U", 8));
    // With tracking limited the identifier stays on the device.
    EXPECT_EQ("&limitAdTracking=1&lang=en&orvex=5.3.4p5&os=Linux+6.1&appId=a&uuid=U%3a1&platform=8",
              BuildHardwareUpdateForm("", &advertising, false, "en", "5.3.4p5", "Linux 6.1", "a", "U:1", 8));
}
} // namespace HardwareInfoReporterTests
