/*
 * Tests of the clip's public behaviour, run on clips built in memory with hand-made curves and
 * events rather than on stored files. What a clip does to others is observed through hooks: an
 * event dispatch function, a clip-changed callback and message handlers. These are plain function
 * pointers, so what they hear goes into function-local statics that outlive a test and are cleared
 * before use. A test sets its hooks before the clip acts and destroys the clip itself, since
 * destruction is part of what some tests check.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The initializer runs before main, so the environment is registered by the time the tests start.
const ::testing::Environment* const s_AnimationClipTestEnvironment = ObjectModelTestEnvironment::AddOnce();

namespace AnimationClipTests
{
// The caller owns the clip and must end it with DestroySingleObject.
AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(
        Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
}

AnimationEvent Event(float time, const char* function)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    return event;
}

// Records the events a clip fires; a handler may remove events of the clip while it runs.
struct FiredEvents
{
    // Static because Record is called through a plain function pointer and has no object to write
    // to. All FiredEvents therefore share this list and the removal counter, so two must not be
    // alive at once.
    static std::vector<std::string>& Names()
    {
        static std::vector<std::string> names;
        return names;
    }
    // How many events the coming handler calls still have to remove from the end of the clip's
    // list; 0 leaves the list alone.
    static int& RemoveOnFire()
    {
        static int remove = 0;
        return remove;
    }
    static bool Record(const AnimationClip& clip, AnimationEvent& event, Orvex::Component*)
    {
        // The name is copied before anything is removed: on a reverse walk the first event fired
        // is the last in the list, so it is among those removed.
        Names().push_back(event.functionName.c_str());
        AnimationClip::Events& events = const_cast<AnimationClip&>(clip).GetEvents();
        // The counter drops with each removal, so a request is served once. With 3 requested and
        // four events, the first call leaves one event and a counter of 0, and later calls remove
        // nothing. An empty list ends the loop early.
        for (; RemoveOnFire() > 0 && !events.empty(); --RemoveOnFire())
            events.pop_back();
        return true;
    }

    // Clears what an earlier test left in the statics before installing the hook.
    FiredEvents()
    {
        Names().clear();
        RemoveOnFire() = 0;
        SetAnimationEventDispatch(&Record);
    }
    ~FiredEvents() { SetAnimationEventDispatch(nullptr); }
};

TEST(AnimationClip, ANewClipHasTheDefaultsAndAnswersWithoutAMuscleClip)
{
    AnimationClip* clip = NewClip();
    EXPECT_EQ(60.0F, clip->GetSampleRate());
    EXPECT_FALSE(clip->IsCompressed());
    EXPECT_FALSE(clip->IsLegacy());
    EXPECT_EQ(0, clip->GetWrapMode());
    EXPECT_EQ(nullptr, clip->GetMuscleClip());
    EXPECT_EQ(nullptr, clip->GetRuntimeAsset());
    EXPECT_EQ(0.0F, clip->GetAverageDuration());
    EXPECT_EQ(0.0F, clip->GetApparentSpeed());
    EXPECT_FALSE(clip->IsLooping());
    EXPECT_FALSE(clip->IsHumanMotion());
    // An ASSERT, because the next check indexes the list and must not run if it is empty.
    ASSERT_EQ(1u, clip->GetAnimationClips().size());
    EXPECT_EQ(clip, clip->GetAnimationClips()[0]);
    DestroySingleObject(clip);
}

TEST(AnimationClip, RangeSpansCurvesObjectReferenceFramesAndEvents)
{
    enum Content
    {
        kNothing,
        kEventAtTwo,
        kReferenceKeysAtZeroAndOne,
        kFloatAndPositionCurves,
    };
    const struct
    {
        Content content;
        float start;
        float stop;
    } cases[] = {
        {kNothing, 0.0F, 1.0F},
        {kEventAtTwo, 2.0F, 2.0F},
        {kReferenceKeysAtZeroAndOne, 0.0F, 1.0F + 1.0F / 30.0F},
        {kFloatAndPositionCurves, -0.5F, 3.0F},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(int(test.content));
        AnimationClip* clip = NewClip();
        if (test.content == kEventAtTwo)
            clip->GetEvents().push_back(Event(2.0F, "Step"));
        if (test.content == kReferenceKeysAtZeroAndOne)
        {
            // The rate sets how long the last reference key lasts: at 30 the key at 1 ends at 1 +
            // 1/30, about 1.033, while the default rate of 60 would give 1 + 1/60.
            clip->SetSampleRate(30.0F);
            PPtrCurve curve;
            curve.curve.push_back(PPtrKeyframe{0.0F, PPtr<Object>()});
            curve.curve.push_back(PPtrKeyframe{1.0F, PPtr<Object>()});
            clip->GetPPtrCurves().push_back(curve);
            clip->GetPPtrCurves().push_back(PPtrCurve()); // no keys: no part of the range
        }
        // The start comes from one curve type and the stop from another: floats span -0.5 to 1 and
        // the position key sits at 3, so the range must be merged across the lists.
        if (test.content == kFloatAndPositionCurves)
        {
            FloatCurve floats;
            floats.curve.AddKey(Keyframe(-0.5F, 1.0F));
            floats.curve.AddKey(Keyframe(1.0F, 2.0F));
            clip->GetFloatCurves().push_back(floats);
            Vector3Curve positions;
            positions.curve.AddKey(KeyframeTpl<Vector3f>(3.0F, Vector3f(0, 0, 0)));
            clip->GetPositionCurves().push_back(positions);
        }
        clip->PostLoad(kPostLoadFromFile);
        const std::pair<float, float> range = clip->GetRange();
        EXPECT_FLOAT_EQ(test.start, range.first);
        EXPECT_FLOAT_EQ(test.stop, range.second);

        // Kept until the next load or ClearCurves.
        clip->GetEvents().push_back(Event(10.0F, "Late"));
        EXPECT_FLOAT_EQ(test.stop, clip->GetRange().second);
        clip->ClearCurves();
        // ClearCurves drops the curves and the cached range but keeps the events, so the late
        // event at 10 now sets the stop in every case, including the one that began empty.
        EXPECT_FLOAT_EQ(10.0F, clip->GetRange().second);
        DestroySingleObject(clip);
    }
}

TEST(AnimationClip, EventsFireWhenPlaybackCrossesTheirTime)
{
    const struct
    {
        float from;
        float to;
        bool reverse;
        const char* fired;
    } cases[] = {
        {0.5F, 1.0F, false, "0.95 1 "},      // up to and including the target, not the start
        {0.9F, 0.1F, false, "0.95 1 0.05 "}, // wrapped past the end
        {0.5F, 0.5F, false, ""},             // no movement
        {1.0F, 0.5F, true, "0.95 0.5 "},     // backwards: the target included, the start not
        {0.95F, 0.05F, true, "0.5 0.05 "},   // backwards, stopping below the target
        {0.1F, 0.9F, true, "0.05 1 0.95 "},  // wrapped backwards past the start
        {0.0F, 2.0F, false, "0.05 0.5 0.95 1 "},
    };
    FiredEvents fired;
    AnimationClip* clip = NewClip();
    // Each name is the text its time is parsed from, so the expected strings read as times. They
    // are added in ascending order, the order in which a clip holds its events.
    for (const char* time : {"0.05", "0.5", "0.95", "1"})
        clip->GetEvents().push_back(Event(std::stof(time), time));
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.from << " to " << test.to << (test.reverse ? " reverse" : ""));
        FiredEvents::Names().clear();
        clip->FireAnimationEvents(test.from, test.to, nullptr, nullptr, nullptr, test.reverse);
        std::string names;
        for (const std::string& name : FiredEvents::Names())
            names += name + " ";
        EXPECT_EQ(test.fired, names);
    }
    DestroySingleObject(clip);
}

// A handler that removes events while the walk runs ends it within the list as it now stands.
TEST(AnimationClip, EventWalksFollowTheListAsHandlersChangeIt)
{
    FiredEvents fired;
    AnimationClip* clip = NewClip();
    for (const bool reverse : {false, true})
    {
        SCOPED_TRACE(reverse);
        // The forward pass leaves one event behind, so the list is rebuilt for the reverse pass.
        clip->GetEvents().clear();
        for (const char* time : {"0.1", "0.2", "0.3", "0.4"})
            clip->GetEvents().push_back(Event(std::stof(time), time));
        FiredEvents::Names().clear();
        // Set again for each pass, since the handler counts it down to 0.
        FiredEvents::RemoveOnFire() = 3;
        clip->FireAnimationEvents(reverse ? 1.0F : 0.0F, reverse ? 0.0F : 1.0F, nullptr, nullptr, nullptr, reverse);
        // The first event fired removes the last three: forward the walk ends past the one left,
        // backwards it goes on with the one left.
        const std::vector<std::string> expected =
            reverse ? std::vector<std::string>{"0.4", "0.1"} : std::vector<std::string>{"0.1"};
        EXPECT_EQ(expected, FiredEvents::Names());
        EXPECT_EQ(1u, clip->GetEvents().size());
    }
    DestroySingleObject(clip);
}

// The legacy animation hears of loads (to refresh the states that play the clip) and of the clip's
// destruction (to detach them); the clip lets go of its states when it goes.
TEST(AnimationClip, LoadsAndDestructionReachTheStatesThatPlayTheClip)
{
    struct Heard
    {
        static std::vector<std::pair<AnimationClip*, int>>& Calls()
        {
            static std::vector<std::pair<AnimationClip*, int>> calls;
            return calls;
        }
        static void Record(AnimationClip* clip, AnimationClipStateList& states)
        {
            Calls().emplace_back(clip, states.Count());
        }
    };
    Heard::Calls().clear();
    AnimationClip::SetClipChangedCallback(&Heard::Record);
    AnimationClip* clip = NewClip();
    AnimationClipStateNode playing;
    clip->GetStateList().PushBack(playing);
    clip->PostLoad(kPostLoadFromFile);
    clip->SetName("Walk");
    clip->SetName("Walk");
    DestroySingleObject(clip);
    AnimationClip::SetClipChangedCallback(nullptr);
    // The load reports the clip and destruction reports null. Neither rename adds a call. The
    // count of 1 beside null shows that the node is still linked when the callback runs, so the
    // states can be reached for detaching; it is unlinked by the time destruction returns.
    const std::vector<std::pair<AnimationClip*, int>> expected = {{clip, 1}, {nullptr, 1}};
    EXPECT_EQ(expected, Heard::Calls());
    EXPECT_FALSE(playing.IsLinked());
}

// Users hear of changes and of the clip's destruction; a rename to the same name is no change.
TEST(AnimationClip, UsersHearOfChangesAndDeletion)
{
    struct Heard
    {
        static std::vector<int>& Messages()
        {
            static std::vector<int> messages;
            return messages;
        }
        static void Record(Object*, int messageID, MessageData&) { Messages().push_back(messageID); }
    };
    Heard::Messages().clear();
    // The handlers are registered for TextAsset because the user object below is one.
    ScopedMessageRegistry messages([] {
        RegisterMessageHandler(ClassID(TextAsset), kOnDidModifyMotion, &Heard::Record, 0);
        RegisterMessageHandler(ClassID(TextAsset), kOnDidDeleteMotion, &Heard::Record, 0);
    });
    TextAsset* user =
        static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
    MutualLinkList userLinks(user);
    AnimationClip* clip = NewClip();
    clip->AddUser(userLinks);
    EXPECT_EQ(1, clip->GetUserCount());
    clip->SetName("Run");
    clip->SetName("Run");
    clip->PostLoad(kPostLoadFromFile);
    DestroySingleObject(clip);
    EXPECT_EQ(0, userLinks.Count());
    // The first rename and the load each send a modification and destruction sends the deletion;
    // the repeated name sends nothing.
    const std::vector<int> expected = {kOnDidModifyMotion.messageID, kOnDidModifyMotion.messageID,
                                       kOnDidDeleteMotion.messageID};
    EXPECT_EQ(expected, Heard::Messages());
    DestroySingleObject(user);
}

TEST(AnimationClip, HumanMotionNeedsAnAnimatorCurveBeyondTheRootChannels)
{
    // The rows vary one condition at a time: "Spine Front-Back" counts under class 95 but not
    // under 4, and class 95 alone is not enough, as "m_Enabled" and the root channels show.
    const struct
    {
        int classID;
        const char* attribute;
        bool human;
    } cases[] = {
        {95, "RootQ.w", false},         {95, "MotionT.x", false},       {95, "LeftFootT.x", true},
        {95, "Spine Front-Back", true}, {4, "Spine Front-Back", false}, {95, "m_Enabled", false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.attribute);
        AnimationClip* clip = NewClip();
        FloatCurve curve;
        curve.classID = test.classID;
        curve.attribute = test.attribute;
        clip->GetFloatCurves().push_back(curve);
        EXPECT_EQ(test.human, clip->IsHumanMotion());
        DestroySingleObject(clip);
    }
}
} // namespace AnimationClipTests
