/*
 * Tests the defaults store first through one object at a time, then with writers in child
 * processes. The first test saves every value type, reads it back through a second object, then
 * appends broken lines to the file. The other two start the disabled writer test as a child, pass
 * it the path, a label and a round count through environment variables, and judge the raw file
 * with IsWholeStore. That check and the writer must agree on which entries make up a store.
 */
#include "Platform/Foundation/UserDefaults.h"
#include "Tools/TestSupport/ChildTestProcess.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The three blocks share one file in order: the first writes it, the second reads it with an
// object that starts empty, and the third appends to it before loading it again.
TEST(UserDefaults, WritesAtomicallyAndReadsBackEveryTypeAndADamagedFileLineByLine)
{
    // mkdtemp fills in the X's in place, so the name has to be a writable array.
    char name[] = "/tmp/orvex-defaults-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    const std::string path = std::string(name) + "/Preferences/app.userdefaults";
    {
        UserDefaults defaults(path);
        // Too large for 32 bits, so a store that narrowed its integers would fail here.
        defaults.SetInteger("int", -9000000000LL);
        defaults.SetBool("bool", true);
        defaults.SetDouble("double", 0.1);
        defaults.SetFloat("float", 1.5f);
        // In the file a tab ends the key and a newline ends the entry, so both must be escaped to
        // survive. The value ends in a real backslash followed by the letter t, which must not
        // come back as a tab.
        defaults.SetString("text\twith\nbreaks\\", "value\r\n\\t");
        defaults.SetString("gone", "x");
        defaults.Remove("gone");
        // Only the outer folder exists so far, so this also needs Synchronize to make the
        // Preferences folder.
        ASSERT_TRUE(defaults.Synchronize());
    }
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(std::string(name) + "/Preferences"), {}))
        << "nothing but the store: no temporary stays";
    {
        UserDefaults defaults(path);
        EXPECT_EQ(-9000000000LL, defaults.ValueForKey("int")->integer);
        EXPECT_EQ('q', defaults.ValueForKey("int")->objCType);
        EXPECT_EQ('c', defaults.ValueForKey("bool")->objCType);
        EXPECT_EQ(1, defaults.ValueForKey("bool")->integer);
        // Compared exactly: 0.1 has no finite binary form, so the text in the file must carry
        // enough digits to give back the same double.
        EXPECT_EQ(0.1, defaults.ValueForKey("double")->real);
        EXPECT_EQ('f', defaults.ValueForKey("float")->objCType);
        EXPECT_EQ("value\r\n\\t", defaults.ValueForKey("text\twith\nbreaks\\")->text);
        EXPECT_FALSE(defaults.ValueForKey("gone").has_value());
    }
    // Damage: a line cut short, an unknown type, a bad escape. The good lines stay.
    {
        std::ofstream file(path, std::ios::app);
        // In order: a number with a trailing letter, the unknown type z, the unknown escape \q, a
        // good entry, and a last line with neither tab nor newline. The good entry follows three
        // bad ones, so loading must go on past damage.
        file << "q broken\t12x\nz odd\t1\ns bad\tx\\q\ns fine\tyes\nq half";
    }
    UserDefaults damaged(path);
    EXPECT_EQ("yes", damaged.ValueForKey("fine")->text);
    EXPECT_FALSE(damaged.ValueForKey("broken").has_value());
    EXPECT_FALSE(damaged.ValueForKey("odd").has_value());
    EXPECT_FALSE(damaged.ValueForKey("bad").has_value());
    EXPECT_EQ(1, damaged.ValueForKey("bool")->integer);

    UserDefaults memoryOnly("");
    memoryOnly.SetInteger("a", 1);
    // With no path there is nothing to write, so Synchronize answers false, yet the value stays
    // readable.
    EXPECT_FALSE(memoryOnly.Synchronize());
    EXPECT_EQ(1, memoryOnly.ValueForKey("a")->integer);
    std::filesystem::remove_all(name);
}

namespace UserDefaultsTestsDetail
{
// Used by both the writer test and IsWholeStore, so the expected line count follows when it
// changes.
const int kFillerKeys = 40;

// Whether the text is a whole store as the writers below write it: the header and every entry.
bool IsWholeStore(const std::string& text)
{
    // The header is 20 characters with its newline. An empty text already fails this comparison,
    // so back() is never called on it.
    if (text.compare(0, 20, "OrvexUserDefaults 1\n") != 0 || text.back() != '\n')
        return false;
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    // One header, 40 filler entries, the round and the writer make 43 lines. A file cut at a line
    // end has fewer, and one cut inside a line fails the newline test above. The leading newline
    // in each search ties the key to the start of a line.
    return lines == 1 + kFillerKeys + 2 && text.find("\nq round\t") != std::string::npos &&
           text.find("\ns writer\t") != std::string::npos;
}

// The file's text; false when there is no file.
bool ReadWhole(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    std::stringstream whole;
    whole << file.rdbuf();
    text = whole.str();
    return true;
}

// A missing file gives an empty text here, which IsWholeStore rejects.
std::string ReadWhole(const std::string& path)
{
    std::string text;
    ReadWhole(path, text);
    return text;
}

// Counts every entry not named app.userdefaults, so the folder must hold nothing but the store and
// its temporaries.
int CountTemporaries(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        count += name != "app.userdefaults" ? 1 : 0;
    }
    return count;
}
} // namespace UserDefaultsTestsDetail

// Run by the tests below in processes of their own: writes the store again and again.
TEST(UserDefaultsWriter, DISABLED_WriteRounds)
{
    const char* path = std::getenv("ORVEX_DEFAULTS_STORE");
    const char* writer = std::getenv("ORVEX_DEFAULTS_WRITER");
    const char* rounds = std::getenv("ORVEX_DEFAULTS_ROUNDS");
    // The DISABLED_ prefix keeps this out of an ordinary run; when started without the three
    // variables it fails here.
    ASSERT_TRUE(path != nullptr && writer != nullptr && rounds != nullptr);
    UserDefaults defaults(path);
    for (int round = 0; round < std::atoi(rounds); ++round)
    {
        defaults.SetString("writer", writer);
        defaults.SetInteger("round", round);
        // The letter moves on with each round: key 0 holds a's in round 0 and b's in round 1. The
        // fillers bring the store to over 8,000 characters, all rewritten each round.
        for (int key = 0; key < UserDefaultsTestsDetail::kFillerKeys; ++key)
            defaults.SetString("key " + std::to_string(key), std::string(200, char('a' + (round + key) % 26)));
        ASSERT_TRUE(defaults.Synchronize());
    }
}

TEST(UserDefaults, TwoProcessesWritingOneStoreNeverShowAReaderPartOfOne)
{
    using namespace UserDefaultsTestsDetail;
    TestTemporaryFolder folder;
    const std::string path = folder.Path("app.userdefaults");
    ChildTestProcess first(
        "UserDefaultsWriter.DISABLED_WriteRounds",
        {"ORVEX_DEFAULTS_STORE=" + path, "ORVEX_DEFAULTS_WRITER=first", "ORVEX_DEFAULTS_ROUNDS=300"});
    ChildTestProcess second(
        "UserDefaultsWriter.DISABLED_WriteRounds",
        {"ORVEX_DEFAULTS_STORE=" + path, "ORVEX_DEFAULTS_WRITER=second", "ORVEX_DEFAULTS_ROUNDS=300"});
    ASSERT_TRUE(first.Started() && second.Started());
    int reads = 0, partial = 0;
    // Reads without pause while either child runs, to catch as many moments of replacement as
    // possible.
    while (!first.HasEnded() || !second.HasEnded())
    {
        std::string text;
        // Opening can fail only before the first commit: a rename replaces the target without a
        // gap in which the name is missing.
        if (!ReadWhole(path, text))
            continue; // not written yet
        ++reads;
        partial += IsWholeStore(text) ? 0 : 1;
    }
    ASSERT_TRUE(first.Wait(60) && second.Wait(60));
    EXPECT_EQ(0, first.ExitStatus()) << first.Output();
    EXPECT_EQ(0, second.ExitStatus()) << second.Output();
    EXPECT_EQ(0, partial) << "of " << reads << " reads";
    EXPECT_TRUE(IsWholeStore(ReadWhole(path)));
    EXPECT_EQ(0, CountTemporaries(folder.Path())) << "every writer's temporary became the store";
}

TEST(UserDefaults, AWriterKilledOnTheWayLeavesAWholeStoreAndItsTemporaryIsSwept)
{
    using namespace UserDefaultsTestsDetail;
    TestTemporaryFolder folder;
    const std::string path = folder.Path("app.userdefaults");
    // A million rounds keep the child writing until the kill reaches it.
    ChildTestProcess writer(
        "UserDefaultsWriter.DISABLED_WriteRounds",
        {"ORVEX_DEFAULTS_STORE=" + path, "ORVEX_DEFAULTS_WRITER=killed", "ORVEX_DEFAULTS_ROUNDS=1000000"});
    ASSERT_TRUE(writer.Started());
    ASSERT_TRUE(writer.WaitForFile(path, 60)) << writer.Output();
    // The file appears with the first commit; the pause lets the kill fall in a later round.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // SIGKILL runs no destructors, so the child cannot remove its temporary, but the system drops
    // its lock.
    writer.Kill(SIGKILL);
    ASSERT_TRUE(writer.Wait(60));
    EXPECT_EQ(SIGKILL, writer.TerminatingSignal()) << writer.Output();
    // Whatever moment the kill came at, and with a temporary left as it would be if it came
    // between the creation and the rename:
    std::ofstream(path + ".Kill3d") << "OrvexUserDefaults 1\ns writer\thalf";
    ASSERT_TRUE(IsWholeStore(ReadWhole(path)));
    UserDefaults reader(path);
    // Constructing the reader touches no file. This first lookup loads the store and sweeps, so
    // the count below must come after it.
    ASSERT_TRUE(reader.ValueForKey("round").has_value());
    EXPECT_EQ("killed", reader.ValueForKey("writer")->text);
    EXPECT_EQ(0, CountTemporaries(folder.Path())) << "the first use swept the temporaries";
}
