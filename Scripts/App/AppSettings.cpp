/*
 * Holds the settings as text in one process-wide store, filled by the first Get or Set and turned
 * into numbers only when asked. Sources are read from weakest to strongest, each assignment
 * replacing an earlier one of the same key. The loopback flag lives in the same store but apart
 * from the values: loading can turn it on, and IsAllowedServiceUrl reads it.
 */
#include "Scripts/App/AppSettings.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Posix/BoundedFileRead.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Scripts/App/AppNumbers.h"
#include "Scripts/Engine/Core/Logging.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace OrvexApp
{
namespace AppSettings
{
namespace
{
struct Store
{
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> values;
    // "key = value" of the values refused by GetNumberInRange, each warned of once.
    std::set<std::string, std::less<>> refusedNumbers;
    bool loaded = false;
    bool loopbackHttpAllowed = false;
};

// A function static is built on first use, so settings can be read even while other files' globals
// are being initialised.
Store& TheStore()
{
    static Store s_Store;
    return s_Store;
}

// Line feeds are not trimmed, as LoadText splits on them; dropping the carriage return makes files
// with CRLF line ends work.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// "key=value" into the store; false when there is no "=" or no key.
bool StoreAssignment(std::string_view line)
{
    // The first "=" splits the line, so "url = a=b" stores "a=b" under "url".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (key.empty())
        return false;
    // An empty value is stored too: "key=" hides the value of an earlier source, and Get then
    // answers as if the key were absent.
    TheStore().values[std::string(key)] = std::string(Trimmed(line.substr(equals + 1)));
    return true;
}

// Reads the file's "key = value" lines over the current values; a file that cannot be opened is
// said to be missing only when it was named.
bool LoadSettingsFile(const std::string& path, bool named)
{
    if (path.empty())
    {
        if (named)
            OrvexEngine::Debug::LogWarning(
                Kestro::String::New("-appSettings needs a settings file; the other settings apply."));
        return false;
    }
    std::string text;
    int error = 0;
    const BoundedFileRead read = ReadFileWithBound(path, kMaxFileBytes, text, error);
    if (read == BoundedFileRead::kNotOpened)
    {
        if (named)
            OrvexEngine::Debug::LogWarning(Kestro::String::New("The settings file " + path + " could not be opened (" +
                                                               std::strerror(error) + "); the other settings apply."));
        return false;
    }
    // From here on the path does exist, so the warnings come even for a file that was not named.
    if (read == BoundedFileRead::kFolder)
    {
        OrvexEngine::Debug::LogWarning(
            Kestro::String::New("The settings file " + path + " is a folder; it is not read."));
        return false;
    }
    if (read == BoundedFileRead::kOverBound)
    {
        OrvexEngine::Debug::LogWarning(Kestro::String::New("The settings file " + path + " is over " +
                                                           std::to_string(kMaxFileBytes) +
                                                           " bytes long; it is not read."));
        return false;
    }
    LoadText(text);
    return true;
}

void EnsureLoaded()
{
    Store& store = TheStore();
    if (store.loaded)
        return;
    // Set before anything is read, so a Get or Set made during the load returns here instead of
    // starting it again.
    store.loaded = true;
    // The order is the precedence: with "a = 1" in the shipped file, "a = 2" in the user's and
    // -appSetting a=3, the result is 3.
    LoadFile(ShippedFilePath());
    LoadFile(DefaultFilePath());
    // The user's own file may well be absent; one named on the command line was meant to be read.
    if (HasCommandLineArgument("appSettings"))
        LoadSettingsFile(GetFirstValueForArgument("appSettings"), true);
    for (const std::string& assignment : GetValuesForEveryArgument("appSetting"))
        StoreAssignment(assignment);
    // Looked up after all sources, so the strongest one decides. Only the exact text "true"
    // counts, and a later Set of this key does not change the flag.
    const auto allowLoopback = store.values.find(kAllowLoopbackHttp);
    if (allowLoopback != store.values.end() && allowLoopback->second == "true")
        store.loopbackHttpAllowed = true;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lowers only the text, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != prefix[i])
            return false;
    return true;
}
} // namespace

std::string Get(std::string_view key)
{
    EnsureLoaded();
    const auto found = TheStore().values.find(key);
    return found != TheStore().values.end() ? found->second : std::string();
}

// Unlike GetNumberInRange, falls back without a warning and checks no range.
double GetNumber(std::string_view key, double fallback)
{
    double value = 0.0;
    return ParseDecimal(Get(key), value) ? value : fallback;
}

namespace
{
// A bound as a person writes it: 10000000, not the shortest form 1e+07.
std::string FormatBound(double bound)
{
    // Below 1e15 a whole double converts to long long exactly. Larger or infinite bounds, and
    // fractions such as 2.5, go through FormatDecimal.
    if (bound == std::floor(bound) && std::fabs(bound) < 1e15)
        return std::to_string(static_cast<long long>(bound));
    return FormatDecimal(bound);
}
} // namespace

// Both bounds are included. An absent or empty setting gives nullopt silently; text that is no
// number or lies outside gives nullopt with a warning.
std::optional<double> GetNumberInRange(std::string_view key, double low, double high)
{
    const std::string text = Get(key);
    if (text.empty())
        return std::nullopt;
    double value = 0.0;
    if (ParseDecimal(text, value) && value >= low && value <= high)
        return value;
    const std::string refused = std::string(key) + " = " + text;
    // insert reports true only for a new entry, so a value read again and again is warned of once,
    // while a different bad value for the same key is warned of afresh.
    if (TheStore().refusedNumbers.insert(refused).second)
        OrvexEngine::Debug::LogWarning(Kestro::String::New("The setting " + refused + " is not a number from " +
                                                           FormatBound(low) + " to " + FormatBound(high) +
                                                           "; the default is used."));
    return std::nullopt;
}

// Loads first; otherwise the first Get afterwards would read the files over the value set here.
void Set(std::string_view key, std::string_view value)
{
    EnsureLoaded();
    TheStore().values[std::string(key)] = std::string(value);
}

bool LoadFile(const std::string& path)
{
    return LoadSettingsFile(path, false);
}

void LoadText(std::string_view text)
{
    while (!text.empty())
    {
        // On a last line without a line feed, end is npos and substr takes all the rest.
        const std::size_t end = text.find('\n');
        std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // "#" starts a comment only at the front of a line; later in the line it is part of the
        // value.
        if (!line.empty() && line.front() != '#')
            StoreAssignment(line);
    }
}

// The next Get or Set reads the files and the command line again, and refused numbers may be
// warned of again.
void Reset()
{
    TheStore().values.clear();
    TheStore().refusedNumbers.clear();
    TheStore().loaded = false;
}

// Keeps Get and Set from reading the files and the command line, so only values stored directly
// are seen.
void MarkLoaded()
{
    TheStore().loaded = true;
}

std::string ShippedFilePath()
{
    std::string folder;
    // An exception while asking for the folder leaves it empty. The result is then an empty path,
    // which LoadFile passes over silently.
    Kestro::CatchExceptions([&folder] {
        Kestro::String* path = OrvexEngine::Application::get_streamingAssetsPath();
        folder = path != nullptr ? path->ToUTF8() : std::string();
    });
    return folder.empty() ? std::string() : folder + "/map-app.conf";
}

// A relative XDG_CONFIG_HOME is treated as unset and HOME is tried. With neither absolute, the
// path is empty and no user file is read.
std::string DefaultFilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/orvex/map-app.conf";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/orvex/map-app.conf";
    return std::string();
}

// Does not load the settings itself; an address obtained through Get has already caused that.
bool IsAllowedServiceUrl(std::string_view url)
{
    if (StartsWithNoCase(url, "https://"))
        return url.size() > 8;
    if (!TheStore().loopbackHttpAllowed || !StartsWithNoCase(url, "http://"))
        return false;
    std::string_view rest = url.substr(7);
    for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"})
    {
        if (StartsWithNoCase(rest, host))
        {
            const std::string_view after = rest.substr(host.size());
            if (after.empty() || after.front() == ':' || after.front() == '/')
                return true;
        }
    }
    return false;
}

void SetLoopbackHttpAllowed(bool allowed)
{
    TheStore().loopbackHttpAllowed = allowed;
}
} // namespace AppSettings
} // namespace OrvexApp
