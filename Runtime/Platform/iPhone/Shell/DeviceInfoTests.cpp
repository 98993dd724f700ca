/*
 * Checks the model, language and locale mappings with tables of inputs, and the kept answers
 * against what the running host itself reports. The mappings need no device, since they take their
 * input as an argument. The identifier test depends on order, because its answer is kept for the
 * process after the first successful use.
 */
#include "Runtime/Platform/iPhone/Shell/DeviceInfo.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace DeviceInfoTests
{
TEST(DeviceInfo, ModelsGiveTheirGenerationAndDensity)
{
    // Many rows sit on either side of a split: "iPad2,4" and "iPad2,5", "iPad3,3" and "iPad3,4".
    // Others, such as "iPad5,0" and "iPad6,5", fall between the rules and must get the family
    // code.
    const struct
    {
        const char* model;
        int generation;
        float dpi;
    } kCases[] = {
        {"iPhone2,1", 3, 163},  {"iPhone2,2", 10001, 326}, {"iPhone3,3", 8, 326},
        {"iPhone4,1", 11, 326}, {"iPhone5,2", 13, 326},    {"iPhone5,3", 17, 326},
        {"iPhone6,1", 18, 326}, {"iPhone7,2", 21, 326},    {"iPhone7,1", 22, 401},
        {"iPhone8,1", 25, 326}, {"iPhone8,2", 26, 401},    {"iPhone8,4", 29, 326},
        {"iPod4,1", 9, 326},    {"iPod5,1", 14, 326},      {"iPod7,1", 10003, 326},
        {"iPad2,4", 10, 132},   {"iPad2,5", 15, 163},      {"iPad3,3", 12, 264},
        {"iPad3,4", 16, 264},   {"iPad4,1", 19, 264},      {"iPad4,4", 20, 326},
        {"iPad4,7", 23, 326},   {"iPad5,0", 10002, 264},   {"iPad5,2", 28, 326},
        {"iPad5,3", 24, 264},   {"iPad6,3", 30, 264},      {"iPad6,5", 10002, 264},
        {"iPad6,8", 27, 264},   {"x86_64", 0, 0},          {"", 0, 0},
    };
    for (const auto& c : kCases)
    {
        const int generation = DeviceGenerationFromModel(c.model);
        EXPECT_EQ(c.generation, generation) << c.model;
        // Exact comparison is fine here, as whole numbers of this size have exact float values.
        EXPECT_EQ(c.dpi, ScreenDPIForGeneration(generation)) << c.model;
    }
    EXPECT_EQ(0, DeviceGenerationFromModel(nullptr));
}

TEST(DeviceInfo, LanguagesMatchExactlyThenByTheirFirstTwoCharacters)
{
    // "zh-Hant-TW" gives 6 and not 41: it has no row of its own, and the first row beginning with
    // "zh" is the plain one.
    const struct
    {
        const char* code;
        int language;
    } kCases[] = {
        {"pt-BR", 28}, {"zh-Hant", 41}, {"zh-Hant-TW", 6}, {"zh-HK", 41}, {"zh-Hans", 40},
        {"iw", 17},    {"nb", 26},      {"hr", 31},        {"sr", 31},    {"en", 10},
        {"en-GB", 10}, {"vi", 39},      {"xx", 42},        {"e", 42},     {"", 42},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.language, SystemLanguageFromCode(c.code)) << c.code;
    EXPECT_EQ(42, SystemLanguageFromCode(nullptr));

    const struct
    {
        const char* locale;
        const char* code;
    } kLocales[] = {
        {"pt_BR.UTF-8", "pt-BR"},
        {"de_DE.UTF-8@euro", "de-DE"},
        {"fr:en", "fr"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"", ""},
    };
    for (const auto& c : kLocales)
        EXPECT_EQ(c.code, LanguageCodeFromLocale(c.locale)) << c.locale;
    EXPECT_EQ("", LanguageCodeFromLocale(nullptr));
}

TEST(DeviceInfo, SystemProcessorAndMemoryComeFromTheHost)
{
    utsname names;
    ASSERT_EQ(0, uname(&names));
    // Expected values come from uname at run time, so the test holds on any processor
    // architecture.
    EXPECT_STREQ(names.machine, GetDeviceModel());
    EXPECT_STREQ(names.machine, GetProcessorType());
    EXPECT_EQ(std::string(names.sysname) + " " + names.release, GetOperatingSystem());
    // The processors the process may run on: all the online ones unless it was confined to fewer.
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_LE(GetProcessorCount(), int(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(0, GetProcessorFrequency());

    // The kernel's own total, in kB, agrees with the answer to the megabyte.
    std::ifstream meminfo("/proc/meminfo");
    // The first line of the file has the form "MemTotal: <number> kB", so two extractions are
    // enough.
    std::string key;
    long long kilobytes = 0;
    meminfo >> key >> kilobytes;
    ASSERT_EQ("MemTotal:", key);
    // The division leaves a fraction that a whole number of megabytes cannot carry, hence the
    // tolerance of 1.
    EXPECT_NEAR(double(kilobytes) / 1024.0, double(GetPhysicalMemoryMB()), 1.0);
}

TEST(DeviceInfo, TheDeviceIdentifierIsTheRandomVendorIdentifier)
{
    // Whatever the identifier's first use keeps in the Library folder stays out of the user's.
    TestTemporaryFolder library;
    // Must come before the first request for the identifier in this process, since later requests
    // return the kept copy.
    OverrideApplicationFolderPath(ApplicationFolder::kLibrary, library.Path());
    const char* identifier = GetDeviceIdentifier();
    OverrideApplicationFolderPath(ApplicationFolder::kLibrary, "");
    ASSERT_NE(nullptr, identifier);
    // 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(36U, std::strlen(identifier));
    // Compares pointers, not text: both functions must hand out the same kept copy.
    EXPECT_EQ(identifier, GetVendorIdentifier());
    // Index 14 opens the third group (8 + 1 + 4 + 1), where a random UUID carries its version
    // digit, 4.
    EXPECT_EQ('4', identifier[14]);
    EXPECT_EQ(nullptr, GetAdvertisingIdentifier());
    EXPECT_FALSE(IsAdvertisingTrackingEnabled());
}
} // namespace DeviceInfoTests
