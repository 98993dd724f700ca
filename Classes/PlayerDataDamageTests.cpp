// The player on damaged copies of the project's own data: bytes changed in the built files, a file
// missing, cut short or empty. Every case must end with its message and a clean exit (0 with a
// usable player where the data allows it, 1 otherwise), never with a signal or a stall.
//
// The player program is the one this build made; ORVEX_TEST_PLAYER names another (./dev test runs
// the table again with the sanitized player). ORVEX_SHOW_PLAYER_OUTPUT prints every run's output.
#include "Runtime/Mono/Testing/ScriptRuntimeTestEnvironment.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/PlayerDataBuilder.h"
#include "Tools/TestSupport/CapturedProgramRun.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace PlayerDataDamageTests
{
namespace fs = std::filesystem;

const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Longer than any healthy run under the sanitizers: a run that takes this long has stalled.
constexpr int kStallSeconds = 120;

using PlayerRun = CapturedRun;

// Runs the player on the folder, its output captured, killed when it stalls.
PlayerRun RunPlayer(const std::string& dataFolder)
{
    const char* overridden = std::getenv("ORVEX_TEST_PLAYER");
    const std::string program = overridden != nullptr && overridden[0] != 0 ? overridden : ORVEX_PLAYER_PROGRAM;
    // Plain script log lines without their location, so "Filename:" marks warnings and errors.
    return RunCapturedProgram({program, "-batchmode", "-logFrames", "-quitAfterFrames", "3", "-stackTraceLogType",
                               "None", "-dataFolder", dataFolder},
                              kStallSeconds);
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ReplaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t found = text.find(from);
    ASSERT_NE(std::string::npos, found) << "the project's data no longer holds: " << from;
    text.replace(found, from.size(), to);
}

// Builds the project's data descriptions into the folder; the edit may change each description's
// text first (by its file name).
void BuildProjectData(const std::string& folder, bool archive,
                      const std::function<void(const std::string& name, std::string& text)>& edit = nullptr)
{
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(ORVEX_PROJECT_DATA_FOLDER))
    {
        if (entry.path().extension() == ".desc")
            sources.push_back(entry.path());
    }
    std::sort(sources.begin(), sources.end());
    DataDescription description;
    std::string error;
    for (const fs::path& source : sources)
    {
        std::string text = ReadText(source);
        if (edit)
            edit(source.filename().string(), text);
        ASSERT_TRUE(ParseDataDescription(text, source.string(), description, error)) << error;
    }
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataBuildOptions{folder, archive}, error)) << error;
}

// A built serialized file, whose objects' bytes a case changes in place.
class BuiltFile
{
public:
    explicit BuiltFile(const std::string& path) : m_Path(path)
    {
        const std::string text = ReadText(path);
        m_Bytes.assign(text.begin(), text.end());
        SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
        EXPECT_EQ(int(kSerializedFileOpened), file->Open(path, nullptr, kSerializedFileBlockSize, 0, 0, -1)) << path;
        for (const ObjectInfo& info : file->GetObjects())
            m_Objects[info.pathID] = info;
        SerializedFile::Release(file);
    }
    ~BuiltFile()
    {
        std::ofstream out(m_Path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(m_Bytes.data()), std::streamsize(m_Bytes.size()));
    }

    // Finds the bytes (once) inside the object's data and replaces them.
    void Replace(SInt64 pathID, const std::vector<UInt8>& from, const std::vector<UInt8>& to)
    {
        ASSERT_EQ(1u, m_Objects.count(pathID)) << "no object at path " << pathID;
        const ObjectInfo& info = m_Objects[pathID];
        const auto begin = m_Bytes.begin() + info.byteStart;
        const auto end = begin + info.byteSize;
        const auto found = std::search(begin, end, from.begin(), from.end());
        ASSERT_NE(end, found) << "path " << pathID << " does not hold the bytes to change";
        std::copy(to.begin(), to.end(), found);
    }

    // Changes the path ID of the object's entry in the file's object table (little-endian, as the
    // builder writes it): the entry is found by its path ID followed by its data's place and size.
    void ChangePathID(SInt64 pathID, SInt64 newPathID)
    {
        ASSERT_EQ(1u, m_Objects.count(pathID)) << "no object at path " << pathID;
        ASSERT_GE(m_Bytes.size(), size_t(kSerializedFileHeaderSize));
        // The header is big-endian: the data offset is its fourth word.
        const UInt32 dataOffset =
            UInt32(m_Bytes[12]) << 24 | UInt32(m_Bytes[13]) << 16 | UInt32(m_Bytes[14]) << 8 | UInt32(m_Bytes[15]);
        const ObjectInfo& info = m_Objects[pathID];
        std::vector<UInt8> entry(16);
        const UInt32 start = info.byteStart - dataOffset;
        std::memcpy(entry.data(), &pathID, 8);
        std::memcpy(entry.data() + 8, &start, 4);
        std::memcpy(entry.data() + 12, &info.byteSize, 4);
        const auto metadataEnd = m_Bytes.begin() + dataOffset;
        const auto found =
            std::search(m_Bytes.begin() + kSerializedFileHeaderSize, metadataEnd, entry.begin(), entry.end());
        ASSERT_NE(metadataEnd, found) << "no table entry for path " << pathID;
        std::memcpy(&*found, &newPathID, 8);
    }

private:
    std::string m_Path;
    std::vector<UInt8> m_Bytes;
    std::map<SInt64, ObjectInfo> m_Objects;
};

// Stored values, little-endian as the builder writes them.
struct Bytes
{
    std::vector<UInt8> data;

    template<typename T>
    Bytes& Value(T value)
    {
        const UInt8* bytes = reinterpret_cast<const UInt8*>(&value);
        data.insert(data.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    Bytes& Int32(SInt32 value) { return Value(value); }
    // A reference into the same file: file ID 0 and the path ID.
    Bytes& Reference(SInt64 pathID) { return Int32(0).Value(pathID); }
    operator const std::vector<UInt8>&() const { return data; }
};

struct DamageCase
{
    const char* name;
    // Damages the data built into the folder.
    std::function<void(const std::string& folder)> damage;
    int expectedStatus;
    std::vector<std::string> expectedTexts;
    std::vector<std::string> unexpectedTexts = {};
    // Built with the archive (else every file loose), and with an edit of the descriptions.
    bool archive = false;
    std::function<void(const std::string& name, std::string& text)> edit = nullptr;
};

// In the project's "level0": 1 RenderSettings; 2 "Main Camera" with 3 Transform, 4 Camera and
// 7 AudioListener among its components; 8 "Map" with 9 Transform, the father of 11 ("Tiles") and
// 15 ("Markers"); 16 "App" with 17 Transform and 18 its script component. In
// "globalgamemanagers": the managers at paths 1 to 20, the script manager at 6.
const char* const kMainCamera = "  Main Camera [Transform, Camera, GUILayer, FlareLayer, AudioListener]\n";
const char* const kMap =
    "  Map [Transform]\n    Tiles [Transform, MeshFilter, MeshRenderer]\n    Markers [Transform]\n";

// A root game object "Damaged" added to "level0" whose component list holds its transform and an
// entry that names no object of the file (it reads as null), while the component of the class names
// the game object without being listed: the load takes the component back while the list still
// holds the null entry, and the component joins its managers.
DamageCase ComponentTakenBack(const char* caseName, int classID, const char* className)
{
    const std::string name = className;
    // The component is built listed, then its entry is made to name nothing.
    const std::string objects = "  path 900: GameObject\n"
                                "    m_Component = 2 elements\n"
                                "      [0]\n"
                                "        first = 4\n"
                                "        second = {path 901}\n"
                                "      [1]\n"
                                "        first = " +
                                std::to_string(classID) +
                                "\n"
                                "        second = {path 902}\n"
                                "    m_Name = \"Damaged\"\n"
                                "    m_IsActive = true\n"
                                "  path 901: Transform\n"
                                "    m_GameObject = {path 900}\n"
                                "  path 902: " +
                                name +
                                "\n"
                                "    m_GameObject = {path 900}\n";
    return {caseName,
            [classID](const std::string& folder) {
                BuiltFile(folder + "/level0")
                    .Replace(900, Bytes().Int32(classID).Reference(902),
                             Bytes().Int32(classID).Reference(0x0102030405060708));
            },
            0,
            {"CheckConsistency: GameObject does not reference component " + name + ". Fixing.",
             "Failed to load component (" + name + ")! Removing it!", "  Damaged [Transform, " + name + "]\n",
             kMainCamera, kMap},
            {},
            false,
            [objects](const std::string& file, std::string& text) {
                if (file != "level0.desc")
                    return;
                ReplaceOnce(text, "  path 1: RenderSettings\n", "  path 1: RenderSettings\n" + objects);
            }};
}

std::vector<DamageCase> Cases()
{
    return {
        // One case per kind of component that joins a manager when it is added.
        ComponentTakenBack("an audio listener taken back", 81, "AudioListener"),
        ComponentTakenBack("an audio source taken back", 82, "AudioSource"),
        ComponentTakenBack("an audio filter taken back", 169, "AudioLowPassFilter"),
        ComponentTakenBack("a reverb zone taken back", 167, "ReverbZone"),
        ComponentTakenBack("a mesh renderer taken back", 23, "MeshRenderer"),
        ComponentTakenBack("a sprite renderer taken back", 212, "SpriteRenderer"),
        ComponentTakenBack("a light taken back", 108, "Light"),
        ComponentTakenBack("a camera taken back", 20, "Camera"),
        ComponentTakenBack("an animator taken back", 95, "Animator"),
        ComponentTakenBack("a legacy animation taken back", 111, "Animation"),
        ComponentTakenBack("a box collider taken back", 65, "BoxCollider"),
        ComponentTakenBack("a rigid body taken back", 54, "Rigidbody"),
        {"a component entry naming a game object",
         [](const std::string& folder) {
             BuiltFile(folder + "/level0").Replace(2, Bytes().Int32(4).Reference(3), Bytes().Int32(4).Reference(2));
         },
         0,
         {"The reference m_Component of the GameObject at path 2 of 'level0' names a GameObject, which is not a "
          "Component; it reads as null.",
          "Failed to load component (Transform)! Removing it!",
          "CheckConsistency: GameObject does not reference component Transform. Fixing.", kMainCamera, kMap}},
        {"a transform whose game object is the render settings",
         [](const std::string& folder) {
             BuiltFile(folder + "/level0").Replace(3, Bytes().Reference(2), Bytes().Reference(1));
         },
         0,
         {"The reference m_GameObject of the Transform at path 3 of 'level0' names a RenderSettings, which is not a "
          "GameObject; it reads as null.",
          "Component (Transform) has a broken GameObject reference. Fixing!", kMainCamera, kMap}},
        {"swapped component class IDs",
         [](const std::string& folder) {
             BuiltFile file(folder + "/level0");
             file.Replace(2, Bytes().Int32(4).Reference(3), Bytes().Int32(20).Reference(3));
             file.Replace(2, Bytes().Int32(20).Reference(4), Bytes().Int32(4).Reference(4));
         },
         0,
         {kMainCamera, kMap},
         {"Filename:"}},
        {"a component entry naming no object of the file",
         [](const std::string& folder) {
             BuiltFile(folder + "/level0")
                 .Replace(2, Bytes().Int32(4).Reference(3), Bytes().Int32(4).Reference(0x0102030405060708));
         },
         0,
         {"Failed to load component (Transform)! Removing it!", kMainCamera, kMap}},
        {"a component in a file that is missing",
         [](const std::string& folder) { fs::remove(folder + "/extra.assets"); },
         0,
         {"Failed to load 'extra.assets' because the file '",
          "/extra.assets' does not exist. The references of "
          "'level0' into it read as null.",
          "Failed to load component (AudioListener)! Removing it!",
          "  Main Camera [Transform, Camera, GUILayer, FlareLayer]\n", kMap},
         {},
         false,
         [](const std::string& name, std::string& text) {
             if (name != "level0.desc")
                 return;
             ReplaceOnce(text, "        first = 81\n        second = {path 7}\n",
                         "        first = 81\n        second = {file \"extra.assets\", path 1}\n");
             ReplaceOnce(text, "  path 7: AudioListener\n    m_GameObject = {path 2}\n", "");
             text += "Serialized file \"extra.assets\"\n  path 1: AudioListener\n    m_GameObject = {file \"level0\", "
                     "path 2}\n";
         }},
        {"a transform among its own children, announced before its repair",
         // Map, inactive, lists its own transform among its children, and does not list the
         // transform among its components: taking the transform in announces it to its subtree.
         [](const std::string& folder) {
             BuiltFile(folder + "/level0").Replace(8, Bytes().Int32(4).Reference(9), Bytes().Int32(4).Reference(8));
         },
         0,
         {"Failed to load component (Transform)! Removing it!",
          "CheckConsistency: GameObject does not reference component Transform. Fixing.",
          "CheckConsistency: Transform child has another parent", kMainCamera,
          "  Map [Transform] (inactive)\n    Tiles [Transform, MeshFilter, MeshRenderer] (inactive)\n"},
         {},
         false,
         [](const std::string& name, std::string& text) {
             if (name != "level0.desc")
                 return;
             ReplaceOnce(text, "    m_Name = \"Map\"\n    m_IsActive = true\n",
                         "    m_Name = \"Map\"\n    m_IsActive = false\n");
             ReplaceOnce(text, "      [1] = {path 15}\n", "      [1] = {path 9}\n");
         }},
        {"an object table out of order",
         // The camera's game object moves behind every other entry.
         [](const std::string& folder) { BuiltFile(folder + "/level0").ChangePathID(2, 2 + 1024); },
         0,
         {"The object table of '",
          "/level0' is not in the order of its path IDs (the file is damaged); it was put "
          "in order.",
          "Component (Transform) has a broken GameObject reference", kMap}},
        {"a path ID listed twice",
         // The camera's transform takes the camera game object's path ID.
         [](const std::string& folder) { BuiltFile(folder + "/level0").ChangePathID(3, 2); },
         0,
         {"/level0' lists path ID 2 more than once (the file is damaged); only its first object is read.", kMap}},
        {"a global managers' table out of order",
         // The script manager leaves its slot: the player goes on without scripts, and says so.
         [](const std::string& folder) { BuiltFile(folder + "/globalgamemanagers").ChangePathID(6, 6 + 4096); },
         0,
         {"/globalgamemanagers' is not in the order of its path IDs (the file is damaged); it was put in order.",
          "  slot 5: empty (MonoManager)\n",
          "The referenced script on this Behaviour (Game Object 'App') is missing! Its script names the class "
          "'OrvexApp.FrameLogger' of the assembly 'OrvexApp.dll', which was not found.",
          kMainCamera, kMap},
         {"App: Update"}},
        {"a damaged assembly name in the script manager's list",
         [](const std::string& folder) {
             const std::string name = "OrvexApp.dll";
             const std::string damaged = "OrvexApq.dll";
             BuiltFile(folder + "/globalgamemanagers")
                 .Replace(6, std::vector<UInt8>(name.begin(), name.end()),
                          std::vector<UInt8>(damaged.begin(), damaged.end()));
         },
         0,
         {"The referenced script on this Behaviour (Game Object 'App') is missing! Its script names the class "
          "'OrvexApp.FrameLogger' of the assembly 'OrvexApp.dll', which was not found.",
          kMainCamera, kMap},
         {"App: Update"}},
        {"the scene file and its assets file swapped",
         [](const std::string& folder) {
             fs::rename(folder + "/level0", folder + "/swapped");
             fs::rename(folder + "/sharedassets0.assets", folder + "/level0");
             fs::rename(folder + "/swapped", folder + "/sharedassets0.assets");
         },
         0,
         {"The scene file 'level0' holds no game objects: the scene is empty.",
          "The file 'sharedassets0.assets' is loaded as the shared assets of the scene 'level0' but holds scene-level "
          "managers (RenderSettings), which belong to a scene file: the scene's files are swapped or replaced."}},
        {"the global managers copied over the scene file",
         [](const std::string& folder) {
             fs::copy_file(folder + "/globalgamemanagers", folder + "/level0", fs::copy_options::overwrite_existing);
         },
         0,
         {"The scene file 'level0' holds global managers (",
          "), which a scene never holds: they are not loaded with "
          "the scene.",
          "The scene file 'level0' holds no game objects: the scene is empty."}},
        {"a transform cycle",
         // Map's transform names its own child Tiles as its father.
         [](const std::string& folder) {
             BuiltFile(folder + "/level0")
                 .Replace(9, Bytes().Reference(15).Reference(0), Bytes().Reference(15).Reference(11));
         },
         0,
         {"The hierarchy has a cycle: the transforms of 'Map', 'Tiles' are each other's ancestors. Making 'Map' a "
          "root!",
          kMainCamera, kMap}},
        {"a child count beyond the data",
         [](const std::string& folder) {
             BuiltFile(folder + "/level0")
                 .Replace(9, Bytes().Int32(2).Reference(11), Bytes().Int32(0x40000000).Reference(11));
         },
         0,
         {"Mismatched serialization in the builtin class 'Transform'.", kMainCamera, "  Map [Transform]\n"}},
        {"a missing level0",
         [](const std::string& folder) { fs::remove(folder + "/level0"); },
         0,
         {"Failed to load 'level0' because the file '", "/level0' does not exist.",
          "Scene \"Map\" (Assets/Scenes/Map.scene, build index 0, active): 0 root objects"}},
        {"a missing sharedassets0.assets",
         [](const std::string& folder) { fs::remove(folder + "/sharedassets0.assets"); },
         0,
         {"Failed to load 'sharedassets0.assets' because the file '", kMainCamera, kMap}},
        {"a truncated data archive",
         [](const std::string& folder) {
             fs::resize_file(folder + "/data.orvex3d", fs::file_size(folder + "/data.orvex3d") / 2);
         },
         1,
         {"/data.orvex3d is truncated: it holds ", ", quitting player!"},
         {},
         true},
        {"an empty globalgamemanagers",
         [](const std::string& folder) { fs::resize_file(folder + "/globalgamemanagers", 0); },
         1,
         {"/globalgamemanagers is empty, quitting player!"}},
        // Without a data folder at its path the player says which, before the managers' message.
        {"no data folder",
         [](const std::string& folder) { fs::remove_all(folder); },
         1,
         {" does not exist.\nNo GlobalGameManagers file was found, quitting player!"}},
        {"a file in place of the data folder",
         [](const std::string& folder) {
             fs::remove_all(folder);
             std::ofstream(folder) << "not a folder";
         },
         1,
         {" is a file, not a folder.\nNo GlobalGameManagers file was found, quitting player!"}},
    };
}
} // namespace PlayerDataDamageTests

TEST(PlayerDataDamage, EveryCaseEndsWithItsMessageAndACleanExit)
{
    using namespace PlayerDataDamageTests;
    for (const DamageCase& damage : Cases())
    {
        SCOPED_TRACE(damage.name);
        TestTemporaryFolder folder;
        BuildProjectData(folder.Path(), damage.archive, damage.edit);
        damage.damage(folder.Path());
        if (::testing::Test::HasFatalFailure())
            return;
        const PlayerRun run = RunPlayer(folder.Path());
        if (std::getenv("ORVEX_SHOW_PLAYER_OUTPUT") != nullptr)
            std::printf("== %s\n%s\n", damage.name, run.output.c_str());
        // Every case is run, whichever fail.
        if (run.stalled || !run.exited)
        {
            ADD_FAILURE() << (run.stalled ? "stalled" : "ended by signal " + std::to_string(run.signal)) << ":\n"
                          << run.output;
            continue;
        }
        EXPECT_EQ(damage.expectedStatus, run.status) << run.output;
        for (const std::string& text : damage.expectedTexts)
            EXPECT_NE(std::string::npos, run.output.find(text)) << "missing: " << text << "\n" << run.output;
        for (const std::string& text : damage.unexpectedTexts)
            EXPECT_EQ(std::string::npos, run.output.find(text)) << "unexpected: " << text << "\n" << run.output;
    }
}

// The player under limits on its address space too small for its start-up (every one of them,
// whatever the processor count: the graphics driver alone takes more than the largest): it ends
// with one message and exit status 1 wherever its start-up runs short (a thread it cannot create,
// memory it cannot have, an exception nobody catches, the driver's room), or, below what its
// libraries need, with the system loader's message and status 127; never by a signal.
TEST(PlayerStartup, UnderAnAddressSpaceLimitEndsWithOneMessageAndAStatus)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "The sanitizers reserve their shadow memory at start: no address-space limit lets them start.";
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The sanitizers reserve their shadow memory at start: no address-space limit lets them start.";
#endif
    using namespace PlayerDataDamageTests;
    TestTemporaryFolder folder;
    BuildProjectData(folder.Path(), true);
    if (::testing::Test::HasFatalFailure())
        return;
    // The build's own player, never a sanitized one named by ORVEX_TEST_PLAYER.
    const std::string program = ORVEX_PLAYER_PROGRAM;
    const std::string ending = " The player cannot start, quitting player!\n";
    int endedByTheStartup = 0;
    for (const unsigned long megabytes : {160UL, 256UL, 320UL, 384UL, 448UL, 512UL, 640UL, 768UL, 1024UL})
    {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        // What `prlimit --as` sets.
        const rlim_t bytes = rlim_t(megabytes) << 20;
        const PlayerRun run = RunCapturedProgram(
            {program, "-batchmode", "-quitAfterFrames", "1", "-dataFolder", folder.Path()}, kStallSeconds, [bytes] {
                const rlimit limit{bytes, bytes};
                setrlimit(RLIMIT_AS, &limit);
            });
        if (std::getenv("ORVEX_SHOW_PLAYER_OUTPUT") != nullptr)
            std::printf("== %lu MB\n%s\n", megabytes, run.output.c_str());
        ASSERT_FALSE(run.stalled) << run.output;
        ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << ":\n" << run.output;
        if (run.status == 127)
        {
            EXPECT_NE(std::string::npos, run.output.find("error while loading shared libraries")) << run.output;
            continue;
        }
        EXPECT_EQ(1, run.status) << run.output;
        // One message, the last line, and no other thread's failure before it.
        const size_t message = run.output.rfind(ending);
        ASSERT_NE(std::string::npos, message) << run.output;
        EXPECT_EQ(run.output.size(), message + ending.size()) << run.output;
        EXPECT_EQ(message, run.output.find(ending)) << run.output;
        const size_t thread = run.output.find("Could not create thread");
        EXPECT_TRUE(thread == std::string::npos || thread == run.output.rfind('\n', message) + 1) << run.output;
        ++endedByTheStartup;
    }
    EXPECT_GT(endedByTheStartup, 0);
}
