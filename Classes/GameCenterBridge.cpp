/*
 * Links the script classes GameCenterPlatform and GcLeaderboard to the native GameKit layer:
 * scripts come in through registered internal calls, and answers go back by invoking script
 * methods by name. Kit answers that carry data are handed over with RunOnMainThread, while plain
 * results go straight into a callback queue. DeliverGameCenterCallback drains both: it runs the
 * tasks handed over so far, then delivers at most one queued callback. Loads of users,
 * descriptions and leaderboards push their data at once and queue the closing callback, so the
 * script has the data first. Tasks, queue and leaderboard requests are guarded by mutexes; the
 * other state relies on the main thread.
 */
#include "Classes/GameCenterBridge.h"

#include "Platform/GameKit/GameKit.h"
#include "Platform/Kestro/GCHandle.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Method.h"
#include "Platform/Kestro/Runtime.h"
#include "Platform/Kestro/Thread.h"
#include "Platform/Kestro/Type.h"
#include "Platform/UIKit/View.h"
#include "Platform/UIKit/ViewController.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Scripts/Engine/Social/GameCenterPlatform.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace GameCenterBridge
{
namespace GameCenterBridgeDetail
{
using namespace OrvexEngine::SocialPlatforms::GameCenter;

struct QueuedCallback
{
    // Only the pointer is kept, so the text must outlive its stay in the queue; the names queued
    // here are string literals.
    const char* name;
    // kNoArgument means the entry point is called without an argument; InvokeWithInteger turns
    // another value into a boolean or an integer.
    std::int32_t argument;
};

// Recursive: a delivered callback may queue the next one.
std::recursive_mutex s_QueueMutex;
// First in, first out, so callbacks queued one after the other reach the script in that order.
std::deque<QueuedCallback> s_Queue;
std::mutex s_TaskMutex;
// Taken out as a whole batch by DeliverGameCenterCallback; a task added while a batch runs belongs
// to the next one.
std::vector<std::function<void()>> s_Tasks;

// Main thread only (the tasks and the requests run there).
bool s_CacheLoaded = false;
// Keyed by achievement identifier; ReportWithCache compares new progress with these entries to
// decide whether the kit is asked at all.
std::map<std::string, GameKit::Achievement> s_AchievementCache;
bool s_ShowAchievementBanner = false;
// A strong handle, so the collector keeps the image while native code holds it; 0 means no image
// has been made yet.
Kestro::GCHandle s_LocalPlayerImage = 0;
// The kit's sign-in view while it is shown, and where the focus messages of its showing go.
std::unique_ptr<ViewController> s_SignInView;
void (*s_FocusSender)(bool focused) = &SetApplicationFocus;

// One native leaderboard request behind a script GcLeaderboard. The script object is held
// strongly while the request lives; Dispose (main thread, or the collector's finaliser thread)
// ends it, and an answer arriving after that is dropped.
struct LeaderboardHolder
{
    // Freed by Dispose together with the holder.
    Kestro::GCHandle script = 0;
    // Starts true because a holder is made at the moment its request begins; it turns false before
    // the closing callback is queued.
    bool loading = true;
};
std::mutex s_HolderMutex;
// Tells whether a holder pointer still points at something: an answer or a script call looks its
// pointer up here before reading through it.
std::set<LeaderboardHolder*> s_Holders;

// The invocation's constructor does the lookup by assembly, namespace, class and method name; only
// the method it found is kept, and the caller has to test it for null.
Kestro::Method* FindEntryPoint(const char* name)
{
    ScriptingInvocation lookup("OrvexEngine.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", name);
    return lookup.method;
}

// Calls a static entry point of GameCenterPlatform at once; a thread other than the main thread
// is attached to the script runtime for the call.
template<typename AddArguments>
void InvokeEntryPoint(const char* name, AddArguments addArguments)
{
    // Declared before the invocation so that it is destroyed after it: the thread stays attached
    // until the script call is over. On the main thread it stays empty.
    std::unique_ptr<Kestro::ScopedThreadAttach> attach;
    if (!CurrentThreadIsMainThread())
        attach = std::make_unique<Kestro::ScopedThreadAttach>(Kestro::GetRootDomain());
    Kestro::Method* method = FindEntryPoint(name);
    // A missing entry point is logged and the call dropped; addArguments is then not run.
    if (method == nullptr)
    {
        PrintConsole("Game services entry point %s was not found.\n", name);
        return;
    }
    ScriptingInvocation invocation(method);
    // The method is passed along so that the caller can fit its arguments to the parameter types.
    addArguments(invocation, method);
    // Whatever the script call throws is left in this local, so the caller goes on as after a
    // normal return.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Fits one integer to the signature of the script method: an argument of 1 arrives as true where
// the first parameter is a boolean and as 1 otherwise.
void InvokeWithInteger(const char* name, std::int32_t argument)
{
    InvokeEntryPoint(name, [argument](ScriptingInvocation& invocation, Kestro::Method* method) {
        // Returning here skips only the argument; the call itself still goes ahead with none.
        if (argument == kNoArgument || method->GetParamCount() == 0)
            return;
        if (method->GetParamType(0)->GetTypeCode() == Kestro::kTypeBoolean)
            invocation.Arguments().AddBoolean(argument != 0);
        else
            invocation.Arguments().AddInt(argument);
    });
}

Kestro::String* Text(const std::string& text)
{
    return Kestro::String::New(text);
}

// The script structures hold times in 32 bits; values up to 2147483647 come through unchanged.
std::int32_t Seconds32(std::int64_t seconds)
{
    return static_cast<std::int32_t>(seconds);
}

// Makes a new texture on each call, so two players given a blank image do not share one object.
OrvexEngine::Texture2D* BlankPlayerImage()
{
    return OrvexEngine::Texture2D::New(76, 76, OrvexEngine::TextureFormat::ARGB32, false);
}

// Splits the 64-bit score into an unsigned low half and a signed high half. A score of 4294967301
// becomes low 5 and high 1; a score of -1 becomes low 0xFFFFFFFF and high -1.
GcScoreData ToScoreData(const GameKit::Score& score)
{
    // Made unsigned first, so that the shift below brings in zeros and a negative score keeps its
    // bit pattern across both halves.
    const std::uint64_t value = static_cast<std::uint64_t>(score.value);
    return GcScoreData{Text(score.leaderboardID),
                       static_cast<std::uint32_t>(value & 0xFFFFFFFFu),
                       static_cast<std::int32_t>(static_cast<std::uint32_t>(value >> 32)),
                       Seconds32(score.dateSeconds),
                       Text(score.formattedValue),
                       Text(score.playerID),
                       score.rank};
}

// Can be null, so callers test the result, or call IsAuthenticated first, before using it.
GameKit::GameKit* Kit()
{
    return GameKit::GetGameKit();
}

// A true result also means that there is a kit, which is why the callers below use Kit() without a
// second test once this has passed.
bool IsAuthenticated()
{
    GameKit::GameKit* kit = Kit();
    return kit != nullptr && kit->IsLocalPlayerAuthenticated();
}

// Friends (condition 1) or other users (0): the clear call, one set call per player, then each
// player's photo; the trigger is queued once every photo of this load has arrived. Each load
// counts its own photos, so loads of friends and users running at once never share a count.
void ProcessUsers(const std::vector<GameKit::Player>& players, bool friends)
{
    const std::int32_t count = static_cast<std::int32_t>(players.size());
    const char* trigger = friends ? "TriggerFriendsCallbackWrapper" : "TriggerUsersCallbackWrapper";
    const std::int32_t triggerArgument = friends ? 1 : kNoArgument;
    // Invoked at once and not queued, because the set calls below are immediate too and must come
    // after it.
    InvokeWithInteger(friends ? "ClearFriends" : "ClearUsers", count);
    // Without players there are no photo tasks to reach the total, so the trigger has to be queued
    // here.
    if (count == 0)
    {
        QueueGameCenterCallback(trigger, triggerArgument);
        return;
    }
    // Shared by the photo tasks, which run after this function has returned; the last of them to
    // go releases it.
    auto photosDelivered = std::make_shared<std::atomic<std::int32_t>>(0);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The structure lives on the stack and is passed by address, which works because the set
        // call is finished before this pass of the loop ends.
        GcUserProfileData data{Text(players[i].alias), Text(players[i].playerID), players[i].isFriend ? 1 : 0,
                               BlankPlayerImage()};
        InvokeEntryPoint(friends ? "SetFriends" : "SetUser",
                         [&data, i](ScriptingInvocation& invocation, Kestro::Method*) {
                             invocation.Arguments().AddStruct(&data);
                             invocation.Arguments().AddInt(i);
                         });
        // The local kit keeps no photos: each player's photo load fails and gives a blank image,
        // which still counts towards the load's total.
        RunOnMainThread([photosDelivered, i, count, friends, trigger, triggerArgument] {
            OrvexEngine::Texture2D* photo = BlankPlayerImage();
            InvokeEntryPoint(friends ? "SetFriendImage" : "SetUserImage",
                             [photo, i](ScriptingInvocation& invocation, Kestro::Method*) {
                                 invocation.Arguments().AddObject(photo);
                                 invocation.Arguments().AddInt(i);
                             });
            // fetch_add returns the value before the addition: with three photos the tasks see 0,
            // 1 and 2, and only 2 + 1 equals the count, so the trigger is queued once.
            if (photosDelivered->fetch_add(1) + 1 == count)
                QueueGameCenterCallback(trigger, triggerArgument);
        });
    }
}

// Passes on only progress that goes up. With 50 in the cache, a report of 40 or 50 is answered
// with false and never reaches the kit, while 75 is stored and sent on. An entry at 100 or more
// turns down further reports. Each path ends in a ProgressCallbackWrapper callback.
void ReportWithCache(const std::string& identifier, double percent)
{
    auto found = s_AchievementCache.find(identifier);
    if (found != s_AchievementCache.end())
    {
        if (found->second.percentComplete >= 100.0 || percent <= found->second.percentComplete)
        {
            QueueGameCenterCallback("ProgressCallbackWrapper", 0);
            return;
        }
        found->second.percentComplete = percent;
    }
    else
        s_AchievementCache[identifier] = GameKit::Achievement{identifier, percent, percent >= 100.0, false, 0};
    GameKit::GameKit* kit = Kit();
    if (kit == nullptr)
    {
        QueueGameCenterCallback("ProgressCallbackWrapper", 0);
        return;
    }
    // The answer touches nothing but the queue, which has its own lock, so it needs no hop to the
    // main thread.
    kit->ReportAchievement(identifier, percent, [](const std::string& error) {
        QueueGameCenterCallback("ProgressCallbackWrapper", error.empty() ? 1 : 0);
    });
}

// Replaces the whole cache, so entries missing from the list are forgotten, and the last of two
// equal identifiers wins. An empty list counts as loaded too, which keeps a player without
// achievements from causing a new load on each report.
void FillCache(const std::vector<GameKit::Achievement>& achievements)
{
    s_AchievementCache.clear();
    for (const GameKit::Achievement& achievement : achievements)
        s_AchievementCache[achievement.identifier] = achievement;
    s_CacheLoaded = true;
}

// The kit's sign-in view as the key window's root controller presents it: on screen, it tells the
// kit so.
class SignInViewController final : public ViewController
{
public:
    explicit SignInViewController(std::shared_ptr<GameKit::SignInView> view) : m_View(std::move(view)) {}
    void ViewDidAppear(bool) override { m_View->Presented(); }

private:
    // Shared ownership keeps the kit's view alive for as long as the controller may still report
    // to it.
    std::shared_ptr<GameKit::SignInView> m_View;
};

// Main thread. With a view: shown over the root controller, and the scripts lose focus while it
// is up. Without one: the sign-in has ended; a view still shown goes and focus comes back, then
// the script hears whether the player is signed in.
void OnAuthenticateResult(const std::shared_ptr<GameKit::SignInView>& view, const std::string& error)
{
    if (view != nullptr)
    {
        // One sign-in view at a time: a further one is ignored while the first is up, and no
        // second loss of focus is sent.
        if (s_SignInView != nullptr)
            return;
        // Stored before it is presented, because the root controller is given only a raw pointer
        // and this variable is the owner.
        s_SignInView = std::make_unique<SignInViewController>(view);
        Window* window = Window::GetKeyWindow();
        ViewController* root = window != nullptr ? window->GetRootViewController() : nullptr;
        // Sent whether or not there is a window, so that it pairs with the focus message sent when
        // the sign-in ends.
        s_FocusSender(false);
        if (root != nullptr)
            root->PresentViewController(s_SignInView.get(), true);
        else
            view->Presented(); // no window to show it in: the sign-in goes on at once
        return;
    }
    if (s_SignInView != nullptr)
    {
        // The dismissal comes before the reset, while the controller that the presenter was given
        // still exists. A view that had no window has no presenter to tell.
        if (ViewController* presenting = s_SignInView->GetPresentingViewController())
            presenting->DismissViewController(true);
        s_SignInView.reset();
        s_FocusSender(true);
    }
    if (error.empty())
    {
        // The local kit has no photo of the player: its image is the blank one.
        Kestro::GCHandleFree(s_LocalPlayerImage);
        // Replaces the image of an earlier sign-in, whose handle was freed just above so that
        // handles do not pile up.
        s_LocalPlayerImage = Kestro::GCHandleNew(BlankPlayerImage(), Kestro::kGCHandleStrong);
    }
    QueueGameCenterCallback("AuthenticateCallbackWrapper", error.empty() ? 1 : 0);
}

// The internal calls.
void Native_Authenticate()
{
    GameKit::GameKit* kit = Kit();
    if (kit == nullptr)
    {
        // Both known outcomes are answered inside the script's own call instead of through the
        // queue.
        InvokeWithInteger("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (kit->IsLocalPlayerAuthenticated())
    {
        InvokeWithInteger("AuthenticateCallbackWrapper", 1);
        return;
    }
    // The return value tells whether the kit works with a handler. If it does, the handler may
    // come first with a view to show and later without one, when the sign-in has ended;
    // OnAuthenticateResult tells the two apart by the null view.
    const bool handled =
        kit->SetAuthenticateHandler([](std::shared_ptr<GameKit::SignInView> view, const std::string& error) {
            RunOnMainThread([view = std::move(view), error] { OnAuthenticateResult(view, error); });
        });
    if (handled)
        return;
    // This way of signing in has no view to hand over, so null is passed and the result is treated
    // as the end of the sign-in.
    kit->AuthenticateLocalPlayer(
        [](const std::string& error) { RunOnMainThread([error] { OnAuthenticateResult(nullptr, error); }); });
}

bool Native_Authenticated()
{
    return IsAuthenticated();
}

// Gives an empty string, not null, while nobody is signed in; the condition also keeps Kit() from
// being used when there is none.
Kestro::String* Native_UserName()
{
    return Text(IsAuthenticated() ? Kit()->GetLocalPlayer().alias : std::string());
}

Kestro::String* Native_UserID()
{
    return Text(IsAuthenticated() ? Kit()->GetLocalPlayer().playerID : std::string());
}

bool Native_Underage()
{
    return IsAuthenticated() && Kit()->IsLocalPlayerUnderage();
}

// While a player is signed in and an image is stored, repeated calls return the same object.
// Otherwise each call makes a new blank image and puts it in the place of the stored one.
OrvexEngine::Texture2D* Native_UserImage()
{
    if (IsAuthenticated() && s_LocalPlayerImage != 0)
        return static_cast<OrvexEngine::Texture2D*>(Kestro::GCHandleGetTarget(s_LocalPlayerImage));
    OrvexEngine::Texture2D* blank = BlankPlayerImage();
    Kestro::GCHandleFree(s_LocalPlayerImage);
    s_LocalPlayerImage = Kestro::GCHandleNew(blank, Kestro::kGCHandleStrong);
    return blank;
}

void Native_LoadFriends()
{
    if (!IsAuthenticated())
    {
        // The script class has no "FriendsCallbackWrapper": the friends' trigger answers false.
        InvokeWithInteger("TriggerFriendsCallbackWrapper", 0);
        return;
    }
    Kit()->LoadFriends([](std::vector<GameKit::Player> players, const std::string&) {
        RunOnMainThread([players = std::move(players)] { ProcessUsers(players, true); });
    });
}

// A null array counts as empty and null entries are skipped, so the kit may be asked for fewer
// players than the array has places.
void Native_LoadUsers(Kestro::ArrayRef<Kestro::String*> userIDs)
{
    std::vector<std::string> ids;
    const std::int32_t count = userIDs ? userIDs.Length() : 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (Kestro::String* id = userIDs.GetAt(i))
            ids.push_back(id->ToUTF8());
    GameKit::GameKit* kit = Kit();
    // With nobody to ask for, or no kit to ask, the trigger is queued alone so that the script's
    // request still ends.
    if (ids.empty() || kit == nullptr)
    {
        QueueGameCenterCallback("TriggerUsersCallbackWrapper");
        return;
    }
    // A failed load and an empty answer end alike: the trigger is queued without ClearUsers being
    // called before it.
    kit->LoadPlayers(std::move(ids), [](std::vector<GameKit::Player> players, const std::string& error) {
        RunOnMainThread([players = std::move(players), error] {
            if (!error.empty() || players.empty())
                QueueGameCenterCallback("TriggerUsersCallbackWrapper");
            else
                ProcessUsers(players, false);
        });
    });
}

void Native_LoadAchievementDescriptions()
{
    GameKit::GameKit* kit = Kit();
    if (kit == nullptr)
        return;
    kit->LoadAchievementDescriptions(
        [](std::vector<GameKit::AchievementDescription> descriptions, const std::string& error) {
            RunOnMainThread([descriptions = std::move(descriptions), error] {
                if (!error.empty())
                {
                    PrintConsole("Failed to load achievement descriptions %s\n", error.c_str());
                    // Both calls go through the queue here, whose order puts the clearing before
                    // the trigger; they arrive in two separate deliveries.
                    QueueGameCenterCallback("ClearAchievementDescriptions", 0);
                    QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                    return;
                }
                const std::int32_t count = static_cast<std::int32_t>(descriptions.size());
                // Invoked directly this time, since the immediate SetAchievementDescription calls
                // follow within the same task.
                InvokeWithInteger("ClearAchievementDescriptions", count);
                if (count == 0)
                {
                    QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                    return;
                }
                // Counts for this load alone, so two loads running at once cannot complete each
                // other.
                auto imagesDelivered = std::make_shared<std::atomic<std::int32_t>>(0);
                for (std::int32_t i = 0; i < count; ++i)
                {
                    const GameKit::AchievementDescription& d = descriptions[i];
                    GcAchievementDescriptionData data{Text(d.identifier),
                                                      Text(d.title),
                                                      nullptr,
                                                      Text(d.achievedDescription),
                                                      Text(d.unachievedDescription),
                                                      d.hidden ? 1 : 0,
                                                      d.maximumPoints};
                    InvokeEntryPoint("SetAchievementDescription",
                                     [&data, i](ScriptingInvocation& invocation, Kestro::Method*) {
                                         invocation.Arguments().AddStruct(&data);
                                         invocation.Arguments().AddInt(i);
                                     });
                    // The local kit keeps no images: each image load ends without one, and counts.
                    RunOnMainThread([imagesDelivered, count] {
                        // With two descriptions the first task gets 0 + 1 and does nothing; the
                        // second gets 1 + 1, equal to the count, and queues the trigger.
                        if (imagesDelivered->fetch_add(1) + 1 == count)
                            QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                    });
                }
            });
        });
}

// Sends the whole list as one script array in a single immediate call. An empty list gives an
// array of length 0 instead of null, which is also how a missing kit or a failed load is answered.
void DeliverAchievements(const std::vector<GameKit::Achievement>& achievements)
{
    const std::int32_t count = static_cast<std::int32_t>(achievements.size());
    Kestro::ArrayRef<GcAchievementData> records = Kestro::ArrayRef<GcAchievementData>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const GameKit::Achievement& a = achievements[i];
        PrintConsole("Nr %d: %s - %d - %lld\n", i, a.identifier.c_str(), a.completed ? 1 : 0,
                     static_cast<long long>(a.lastReportedSeconds));
        records.SetAt(i, GcAchievementData{Text(a.identifier), a.percentComplete, a.completed ? 1 : 0, a.hidden ? 1 : 0,
                                           Seconds32(a.lastReportedSeconds)});
    }
    InvokeEntryPoint("AchievementCallbackWrapper", [records](ScriptingInvocation& invocation, Kestro::Method*) {
        invocation.Arguments().AddArray(records.operator->());
    });
}

void Native_LoadAchievements()
{
    GameKit::GameKit* kit = Kit();
    if (kit == nullptr)
    {
        DeliverAchievements({});
        return;
    }
    kit->LoadAchievements([](std::vector<GameKit::Achievement> achievements, const std::string& error) {
        RunOnMainThread([achievements = std::move(achievements), error] {
            if (!error.empty())
            {
                PrintConsole("Failed to load achievements %s\n", error.c_str());
                DeliverAchievements({});
                return;
            }
            // The cache is filled before the script is told, so a report made from inside the
            // callback already finds it loaded.
            FillCache(achievements);
            DeliverAchievements(achievements);
        });
    });
}

// The first report has to know the player's present progress, so it loads the achievements and
// goes on when they arrive; once the cache is loaded, reports go straight to ReportWithCache.
void Native_ReportProgress(Kestro::String* identifier, double percent)
{
    // Copied into a native string because the answer may come long after this call, when the
    // script string need not exist any more.
    const std::string id = identifier != nullptr ? identifier->ToUTF8() : std::string();
    GameKit::GameKit* kit = Kit();
    // Without a kit nothing can be loaded, and ReportWithCache then answers the script with false
    // on either of its paths.
    if (s_CacheLoaded || kit == nullptr)
    {
        ReportWithCache(id, percent);
        return;
    }
    kit->LoadAchievements([id, percent](std::vector<GameKit::Achievement> achievements, const std::string& error) {
        RunOnMainThread([id, percent, achievements = std::move(achievements), error] {
            if (!error.empty())
            {
                // Without the player's achievements nothing is reported, but the script still
                // hears that its report did not go through.
                PrintConsole("Failed to load achievements %s\n", error.c_str());
                QueueGameCenterCallback("ProgressCallbackWrapper", 0);
                return;
            }
            // Several reports may each have started a load before the first answer came. If 30 and
            // then 60 are reported for one achievement, the first answer fills the cache and
            // stores 30; filling it again for the second would throw that away.
            if (!s_CacheLoaded)
                FillCache(achievements);
            ReportWithCache(id, percent);
        });
    });
}

void Native_ResetAllAchievements()
{
    GameKit::GameKit* kit = Kit();
    if (kit == nullptr)
    {
        QueueGameCenterCallback("TriggerResetAchievementCallback", 0);
        return;
    }
    kit->ResetAchievements([](const std::string& error) {
        QueueGameCenterCallback("TriggerResetAchievementCallback", error.empty() ? 1 : 0);
    });
}

void Native_ShowDefaultAchievementBanner(bool value)
{
    s_ShowAchievementBanner = value;
}

void Native_ReportScore(std::int64_t score, Kestro::String* leaderboardID)
{
    GameKit::GameKit* kit = Kit();
    if (kit == nullptr)
    {
        QueueGameCenterCallback("ScoreCallbackWrapper", 0);
        return;
    }
    // A null leaderboard name is sent as an empty string. The result goes straight to the queue,
    // with no main thread task in between.
    kit->ReportScore(
        leaderboardID != nullptr ? leaderboardID->ToUTF8() : std::string(), score,
        [](const std::string& error) { QueueGameCenterCallback("ScoreCallbackWrapper", error.empty() ? 1 : 0); });
}

// The same pattern as DeliverAchievements: one array, one immediate call, and an empty array when
// there is nothing to give.
void DeliverScores(const std::vector<GameKit::Score>& scores)
{
    const std::int32_t count = static_cast<std::int32_t>(scores.size());
    Kestro::ArrayRef<GcScoreData> records = Kestro::ArrayRef<GcScoreData>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        records.SetAt(i, ToScoreData(scores[i]));
    InvokeEntryPoint("ScoreLoaderCallbackWrapper", [records](ScriptingInvocation& invocation, Kestro::Method*) {
        invocation.Arguments().AddArray(records.operator->());
    });
}

void Native_LoadScores(Kestro::String* leaderboardID)
{
    GameKit::GameKit* kit = Kit();
    if (kit == nullptr)
    {
        DeliverScores({});
        return;
    }
    GameKit::LeaderboardQuery query;
    query.leaderboardID = leaderboardID != nullptr ? leaderboardID->ToUTF8() : std::string();
    // Asks for a single entry, the one at position 1.
    query.rangeStart = 1;
    query.rangeLength = 1;
    kit->LoadScores(std::move(query), [](GameKit::LeaderboardResult result, const std::string& error) {
        RunOnMainThread([result = std::move(result), error] {
            if (!error.empty())
                PrintConsole("Failed to load scores %s\n", error.c_str());
            // A failed load still delivers an empty array, so the script is not left waiting for
            // its answer.
            DeliverScores(error.empty() ? result.scores : std::vector<GameKit::Score>());
        });
    });
}

// The counterpart of InvokeEntryPoint for methods of one object: the method is looked up in the
// object's own class and the object is set as target. It attaches no thread, so it has to be
// called from one the script runtime already knows, as the main thread tasks here do.
template<typename AddArguments>
void InvokeOnLeaderboard(Kestro::Object* leaderboard, const char* name, AddArguments addArguments)
{
    ScriptingInvocation invocation(leaderboard->GetClass(), name);
    invocation.target = leaderboard;
    addArguments(invocation);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Ties a script leaderboard to a new native request. The holder is registered before the kit is
// asked, so that an answer finds it however early it comes, and it stays allocated after the load
// has ended until the script object is disposed.
void StartLeaderboardLoad(GcLeaderboard* self, GameKit::LeaderboardQuery query)
{
    auto* holder = new LeaderboardHolder();
    holder->script = Kestro::GCHandleNew(self, Kestro::kGCHandleStrong);
    {
        std::lock_guard<std::mutex> lock(s_HolderMutex);
        s_Holders.insert(holder);
    }
    // Loading and Dispose find the request again through this field of the script object.
    self->m_InternalLeaderboard.m_Value = holder;
    GameKit::GameKit* kit = Kit();
    if (kit == nullptr)
    {
        // Cleared before the callback is queued, so a script that asks for Loading inside the
        // callback gets false.
        holder->loading = false;
        QueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
        return;
    }
    kit->LoadScores(std::move(query), [holder](GameKit::LeaderboardResult result, const std::string& error) {
        RunOnMainThread([holder, result = std::move(result), error] {
            Kestro::Object* script = nullptr;
            {
                std::lock_guard<std::mutex> lock(s_HolderMutex);
                // Up to this test the pointer serves only as a key; it is not read through unless
                // it is still in the set.
                if (s_Holders.count(holder) == 0)
                    return; // disposed while loading
                // Read under the lock because Dispose takes the holder out of the set under the
                // same lock before it frees the handle.
                script = Kestro::GCHandleGetTarget(holder->script);
            }
            if (!error.empty())
            {
                PrintConsole("Failed to load scores %s\n", error.c_str());
                holder->loading = false;
                QueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
                return;
            }
            const std::int32_t count = static_cast<std::int32_t>(result.scores.size());
            Kestro::ArrayRef<GcScoreData> records = Kestro::ArrayRef<GcScoreData>::New(count);
            for (std::int32_t i = 0; i < count; ++i)
                records.SetAt(i, ToScoreData(result.scores[i]));
            // The setters are invoked directly and the closing callback is queued after them, so
            // the script object is filled by the time the script hears of success.
            InvokeOnLeaderboard(script, "SetScores", [records](ScriptingInvocation& invocation) {
                invocation.Arguments().AddArray(records.operator->());
            });
            // The player may have no score on this board; SetLocalScore is then not called.
            if (result.localPlayerScore)
            {
                GcScoreData local = ToScoreData(*result.localPlayerScore);
                InvokeOnLeaderboard(script, "SetLocalScore", [&local](ScriptingInvocation& invocation) {
                    invocation.Arguments().AddStruct(&local);
                });
            }
            // A local copy, because the argument is passed by address, as the structures are.
            std::uint32_t maxRange = result.maxRange;
            InvokeOnLeaderboard(script, "SetMaxRange", [&maxRange](ScriptingInvocation& invocation) {
                invocation.Arguments().AddStruct(&maxRange);
            });
            Kestro::String* title = Text(result.title);
            InvokeOnLeaderboard(script, "SetTitle",
                                [title](ScriptingInvocation& invocation) { invocation.Arguments().AddObject(title); });
            holder->loading = false;
            QueueGameCenterCallback("LeaderboardCallbackWrapper", 1);
        });
    });
}

void Native_LeaderboardLoadScores(GcLeaderboard* self, Kestro::String* id, std::int32_t from, std::int32_t count,
                                  std::int32_t userScope, std::int32_t timeScope)
{
    GameKit::LeaderboardQuery query;
    query.leaderboardID = id != nullptr ? id->ToUTF8() : std::string();
    query.rangeStart = from;
    query.rangeLength = count;
    // Only 1 selects friends; each other value means all players.
    query.playerScope = userScope == 1 ? GameKit::PlayerScope::kFriendsOnly : GameKit::PlayerScope::kGlobal;
    // Values outside 0 to 2 become 2: 1 stays 1, while -1 and 7 both turn into 2. This keeps the
    // cast within the values passed on.
    query.timeScope = static_cast<GameKit::TimeScope>(timeScope >= 0 && timeScope <= 2 ? timeScope : 2);
    StartLeaderboardLoad(self, std::move(query));
}

void Native_LeaderboardLoadScoresWithUsers(GcLeaderboard* self, Kestro::String* id, std::int32_t timeScope,
                                           Kestro::ArrayRef<Kestro::String*> userIDs)
{
    // Range and player scope are not set, so the query's own defaults apply; the listed players
    // choose the scores instead.
    GameKit::LeaderboardQuery query;
    query.leaderboardID = id != nullptr ? id->ToUTF8() : std::string();
    query.timeScope = static_cast<GameKit::TimeScope>(timeScope >= 0 && timeScope <= 2 ? timeScope : 2);
    const std::int32_t count = userIDs ? userIDs.Length() : 0;
    // Null entries are left out of the query, and a null array gives no players at all.
    for (std::int32_t i = 0; i < count; ++i)
        if (Kestro::String* user = userIDs.GetAt(i))
            query.playerIDs.push_back(user->ToUTF8());
    StartLeaderboardLoad(self, std::move(query));
}

bool Native_LeaderboardLoading(GcLeaderboard* self)
{
    auto* holder = static_cast<LeaderboardHolder*>(self->m_InternalLeaderboard.m_Value);
    std::lock_guard<std::mutex> lock(s_HolderMutex);
    // The order of the tests matters: the flag is read only after the holder has been found in the
    // set, and the lock keeps Dispose from removing it in between. A leaderboard with no request,
    // or a disposed one, is not loading.
    return holder != nullptr && s_Holders.count(holder) != 0 && holder->loading;
}

void Native_LeaderboardDispose(GcLeaderboard* self)
{
    auto* holder = static_cast<LeaderboardHolder*>(self->m_InternalLeaderboard.m_Value);
    // Cleared first, so a second Dispose of the same object stops at the null test below.
    self->m_InternalLeaderboard.m_Value = nullptr;
    if (holder == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(s_HolderMutex);
        // erase reports how many entries it removed, so only the caller that really took the
        // holder out goes on to free it.
        if (s_Holders.erase(holder) == 0)
            return;
    }
    // Done after the holder has left the set, when new lookups no longer find it, and outside the
    // lock, which need not cover the release.
    Kestro::GCHandleFree(holder->script);
    delete holder;
}

// This shell has no system screens to show: the requests are accepted and show nothing.
void Native_ShowAchievementsUI() {}
void Native_ShowLeaderboardUI() {}
void Native_ShowSpecificLeaderboardUI(Kestro::String*, std::int32_t) {}

void RegisterGameCenterBridgeCalls()
{
// Pastes one name into both sides: Authenticate binds the script method Internal_Authenticate to
// Native_Authenticate. The two names must therefore stay in step.
#define ORVEX_GC_PLATFORM_CALL(name)                                                                           \
    Kestro::RegisterInternalCall("OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_" #name, \
                                 &Native_##name)
    ORVEX_GC_PLATFORM_CALL(Authenticate);
    ORVEX_GC_PLATFORM_CALL(Authenticated);
    ORVEX_GC_PLATFORM_CALL(UserName);
    ORVEX_GC_PLATFORM_CALL(UserID);
    ORVEX_GC_PLATFORM_CALL(Underage);
    ORVEX_GC_PLATFORM_CALL(UserImage);
    ORVEX_GC_PLATFORM_CALL(LoadFriends);
    ORVEX_GC_PLATFORM_CALL(LoadAchievementDescriptions);
    ORVEX_GC_PLATFORM_CALL(LoadAchievements);
    ORVEX_GC_PLATFORM_CALL(ReportProgress);
    ORVEX_GC_PLATFORM_CALL(ReportScore);
    ORVEX_GC_PLATFORM_CALL(LoadScores);
    ORVEX_GC_PLATFORM_CALL(ShowAchievementsUI);
    ORVEX_GC_PLATFORM_CALL(ShowLeaderboardUI);
    ORVEX_GC_PLATFORM_CALL(LoadUsers);
    ORVEX_GC_PLATFORM_CALL(ResetAllAchievements);
    ORVEX_GC_PLATFORM_CALL(ShowDefaultAchievementBanner);
    ORVEX_GC_PLATFORM_CALL(ShowSpecificLeaderboardUI);
#undef ORVEX_GC_PLATFORM_CALL
    // Written out one by one because the native names carry an extra Leaderboard and two of the
    // script names have no Internal_ prefix.
    const std::string board = "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::";
    Kestro::RegisterInternalCall(board + "Internal_LoadScores", &Native_LeaderboardLoadScores);
    Kestro::RegisterInternalCall(board + "Internal_LoadScoresWithUsers", &Native_LeaderboardLoadScoresWithUsers);
    Kestro::RegisterInternalCall(board + "Loading", &Native_LeaderboardLoading);
    Kestro::RegisterInternalCall(board + "Dispose", &Native_LeaderboardDispose);
}
} // namespace GameCenterBridgeDetail

// May be called from a kit answer on another thread or from within a callback being delivered; the
// entry goes to the end of the queue.
void QueueGameCenterCallback(const char* name, std::int32_t argument)
{
    std::lock_guard<std::recursive_mutex> lock(GameCenterBridgeDetail::s_QueueMutex);
    GameCenterBridgeDetail::s_Queue.push_back({name, argument});
}

// Only stores the task, even when called on the main thread, so the caller always returns before
// the task runs.
void RunOnMainThread(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(GameCenterBridgeDetail::s_TaskMutex);
    GameCenterBridgeDetail::s_Tasks.push_back(std::move(task));
}

// Has to be called again and again on the main thread to keep answers flowing. For a load of three
// friends, one call runs ProcessUsers, which hands over three photo tasks; the next call runs
// these, the third queues the trigger, and the same call delivers it if nothing else was waiting.
void DeliverGameCenterCallback()
{
    using namespace GameCenterBridgeDetail;
    // Tasks run outside the lock: they hand over further tasks (a load's photos), which wait for
    // the next frame.
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(s_TaskMutex);
        tasks.swap(s_Tasks);
    }
    for (std::function<void()>& task : tasks)
        task();

    // Held while the script runs, so other threads that want to queue a callback wait until it
    // returns; the same thread can enter again.
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    if (s_Queue.empty())
        return;
    // Copied and removed before the call, so that callbacks queued by the script, and the count it
    // may ask for, do not include the one being delivered.
    const QueuedCallback entry = s_Queue.front();
    s_Queue.pop_front();
    if (entry.name != nullptr)
        InvokeWithInteger(entry.name, entry.argument);
}

std::size_t GetQueuedCallbackCount()
{
    std::lock_guard<std::recursive_mutex> lock(GameCenterBridgeDetail::s_QueueMutex);
    return GameCenterBridgeDetail::s_Queue.size();
}

// Tasks of a batch already being run are not counted, since they have been moved out of the list.
std::size_t GetMainThreadTaskCount()
{
    std::lock_guard<std::mutex> lock(GameCenterBridgeDetail::s_TaskMutex);
    return GameCenterBridgeDetail::s_Tasks.size();
}

// Brings queue, tasks, cache, player image and sign-in view back to their starting state; tasks
// still waiting are dropped without being run.
void ResetGameCenterBridge()
{
    using namespace GameCenterBridgeDetail;
    {
        std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
        s_Queue.clear();
    }
    {
        std::lock_guard<std::mutex> lock(s_TaskMutex);
        s_Tasks.clear();
    }
    s_CacheLoaded = false;
    s_AchievementCache.clear();
    s_ShowAchievementBanner = false;
    Kestro::GCHandleFree(s_LocalPlayerImage);
    // Native_UserImage tests for 0 to see whether there is an image, so the freed handle must not
    // stay here.
    s_LocalPlayerImage = 0;
    if (s_SignInView != nullptr)
    {
        if (ViewController* presenting = s_SignInView->GetPresentingViewController())
            presenting->DismissViewController(false);
        s_SignInView.reset();
    }
    s_FocusSender = &SetApplicationFocus;
}

// Null brings back SetApplicationFocus, so the sender can be called without a test.
void SetFocusSender(void (*sender)(bool focused))
{
    GameCenterBridgeDetail::s_FocusSender = sender != nullptr ? sender : &SetApplicationFocus;
}

// Tells whether a sign-in is under way with a view, which is also true when there was no window to
// present it in.
bool IsSignInViewShown()
{
    return GameCenterBridgeDetail::s_SignInView != nullptr;
}
} // namespace GameCenterBridge

void RegisterGameCenterBridge()
{
    GameCenterBridge::GameCenterBridgeDetail::RegisterGameCenterBridgeCalls();
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterGameCenterBridge);
