// libFuzzer target: the bytes as the preference file of the application's Library folder, read
// through the player preferences for every key the file names (as integer and as text: a text
// read is valid UTF-8 or the default), then the store written and read back, which must write the
// same file again. Seeds: the folder fuzz_player_prefs_seeds beside this file. Run with
//   ./dev fuzz fuzz_player_prefs 600
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Core/Strings/UTFConversion.h"
#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace FuzzPlayerPrefsDetail
{
[[noreturn]] void Fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::abort();
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteWhole(const std::string& path, std::string_view text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), std::streamsize(text.size()));
    if (!file)
        Fault("could not write " + path);
}

// The keys of the file's "<type> <key>\t<value>" lines, their escapes undone.
std::vector<std::string> KeysOf(std::string_view text)
{
    std::vector<std::string> keys;
    size_t at = text.find('\n');
    while (at != std::string_view::npos && at < text.size() && keys.size() < 64)
    {
        const size_t begin = at + 1;
        at = text.find('\n', begin);
        const std::string_view line = text.substr(begin, at == std::string_view::npos ? at : at - begin);
        const size_t tab = line.find('\t');
        if (line.size() < 3 || line[1] != ' ' || tab == std::string_view::npos || tab < 2)
            continue;
        std::string key;
        const std::string_view raw = line.substr(2, tab - 2);
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '\\' || i + 1 == raw.size())
            {
                key += raw[i];
                continue;
            }
            const char escaped = raw[++i];
            key += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
        }
        keys.push_back(key);
    }
    return keys;
}

std::string s_Path;
} // namespace FuzzPlayerPrefsDetail

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    (void)argv;
    // The Library folder of a home of the process's own.
    static std::string s_Home = "/tmp/orvex-fuzz-prefs-XXXXXX";
    if (mkdtemp(s_Home.data()) == nullptr)
        FuzzPlayerPrefsDetail::Fault("no temporary folder");
    setenv("XDG_DATA_HOME", s_Home.c_str(), 1);
    RuntimeInitialize();
    SetPrintConsoleOverride(&FuzzTargetSupport::DiscardConsole);
    UserDefaults::ResetStandard();
    FuzzPlayerPrefsDetail::s_Path = UserDefaults::Standard().GetPath();
    if (FuzzPlayerPrefsDetail::s_Path.empty())
        FuzzPlayerPrefsDetail::Fault("the preferences have no file");
    // The folder the file lies in.
    UserDefaults::Standard().SetInteger("made", 1);
    if (!UserDefaults::Standard().Synchronize())
        FuzzPlayerPrefsDetail::Fault("the preferences could not be written");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzPlayerPrefsDetail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    WriteWhole(s_Path, text);
    UserDefaults::ResetStandard();
    const std::string kDefault = "\x01(default)";
    for (const std::string& key : KeysOf(text))
    {
        PlayerPrefs::GetInt(key, -7);
        const std::string value = PlayerPrefs::GetString(key, kDefault);
        if (value != kDefault && !IsValidUTF8(value))
            Fault("the preference \"" + key + "\" reads as text that is not UTF-8");
    }
    UserDefaults::ResetStandard();

    // A store read from the file and written writes, read again, the same file.
    {
        UserDefaults first(s_Path);
        first.SetInteger("fuzz written", 1);
        if (!first.Synchronize())
            Fault("the preferences could not be written");
    }
    const std::string written = ReadWhole(s_Path);
    {
        UserDefaults second(s_Path);
        second.SetInteger("fuzz written", 1);
        if (!second.Synchronize())
            Fault("the preferences could not be written again");
    }
    if (ReadWhole(s_Path) != written)
        Fault("the preferences written read back as another store");
    return 0;
}
