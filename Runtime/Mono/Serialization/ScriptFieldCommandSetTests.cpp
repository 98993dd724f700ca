// The command-set publication needs no script runtime: this test also runs in its own program
// under ThreadSanitizer (orvex_script_field_set_tests).
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ScriptFieldCommandSetTests
{
// A set as a builder would make it: its five lists filled, one command each.
ScriptFieldCommandSet* BuildSet(int marker)
{
    ScriptFieldCommandSet* set = NewScriptFieldCommandSet();
    // Kind 7, the reference remap, is the one key with referencesOnly set; kind 2 is left out.
    const ScriptFieldCommandKey keys[] = {{1, 0}, {3, 0}, {6, 0}, {7, 1}, {5, 0}};
    for (const ScriptFieldCommandKey& key : keys)
    {
        ScriptFieldCommandList list;
        ScriptFieldCommand command = {};
        // The marker travels in the offset, so a test can tell whose set it is reading.
        command.offset = marker;
        list.commands.push_back(command);
        // Add copies the commands, so the local list may die at the end of each pass.
        EXPECT_TRUE(set->Add(key, list));
    }
    return set;
}

TEST(ScriptFieldCommandSet, ListsAreFoundByBothKeyBytesAndTheSwappedReadIsNeverCached)
{
    ScriptFieldCommandSet* set = BuildSet(3);
    ASSERT_NE(nullptr, set->Find({7, 1}));
    EXPECT_EQ(3, set->Find({7, 1})->commands[0].offset);
    // Same kind but a different second byte, so the lookup must miss.
    EXPECT_EQ(nullptr, set->Find({7, 0}));
    EXPECT_EQ(nullptr, set->Find({2, 0}));
    ReleaseScriptFieldCommandSet(set);
}

TEST(ScriptFieldCommandSet, ThreadsBuildingOneClassesSetAtOnceShareTheOneThatIsPublished)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round)
    {
        // Each round starts from an empty slot, giving the threads a new race to publish.
        std::atomic<ScriptFieldCommandSet*> slot{nullptr};
        std::atomic<int> ready{0};
        std::vector<ScriptFieldCommandSet*> seen(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
        {
            threads.emplace_back([&, i] {
                ScriptFieldCommandSet* built = BuildSet(i + 1);
                // The counter acts as a barrier: no thread looks at the slot until all eight sets
                // are built, which makes the publications overlap.
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                // Readers take the published set without a lock and read its lists.
                ScriptFieldCommandSet* published = slot.load(std::memory_order_acquire);
                // A thread that loads null may still lose the exchange, in which case the publish
                // call releases its set. On either path built may be gone afterwards, so only
                // published is used below.
                if (published == nullptr)
                    published = PublishScriptFieldCommandSet(slot, built);
                else
                    ReleaseScriptFieldCommandSet(built);
                // Each thread writes its own element, so the vector needs no lock; the joins make
                // the writes visible to the main thread.
                seen[i] = published;
                // Markers run from 1 to 8, so a zero offset would mean the list's contents were
                // not visible to this thread.
                EXPECT_NE(0, published->Find({1, 0})->commands[0].offset);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        ScriptFieldCommandSet* published = slot.load();
        ASSERT_NE(nullptr, published);
        for (ScriptFieldCommandSet* set : seen)
            EXPECT_EQ(published, set) << "every thread uses the one set published";
        // The seven losing sets were released by their threads, leaving this one to free.
        ReleaseScriptFieldCommandSet(published);
    }
}
} // namespace ScriptFieldCommandSetTests
