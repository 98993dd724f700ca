#pragma once
// The script-facing game services platform: authenticating the local player, loading friends,
// other users, achievements, their descriptions and scores, reporting progress and scores, and
// showing the system's screens. Each request keeps the script's callback in the class's one slot
// for its kind (a second request before the first answers replaces it) and calls one internal
// call; the native layer answers through the static entry points below, invoked by name, and
// hands flat records (GcAchievementData, GcScoreData, ...) that are turned into the records of
// SocialRecords.h here. Requests that need a signed-in player answer at once (false or an empty
// array, after one log line) when there is none.
//
//   GameCenterPlatform* platform = ...;
//   platform->Authenticate(nullptr, DelegateRef<void(bool)>::New([](bool ok) { ... }));
//
// All state is class-wide and lives for the process. GcLeaderboard carries one ranged leaderboard
// load to the native layer; the class keeps each while it loads and lets go of it (and of its
// native request) once its load has completed.

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Social/SocialRecords.h"

namespace OrvexEngine::SocialPlatforms::GameCenter
{
struct GcAchievementData
{
    Kestro::String* m_Identifier;
    double m_PercentCompleted;
    std::int32_t m_Completed;
    std::int32_t m_Hidden;
    // Whole seconds since 1970-01-01 00:00:00.
    std::int32_t m_LastReportedSeconds;

    AchievementRecord* ToAchievementRecord() const;
};

struct GcAchievementDescriptionData
{
    Kestro::String* m_Identifier;
    Kestro::String* m_Title;
    OrvexEngine::Texture2D* m_Image;
    Kestro::String* m_AchievedDescription;
    Kestro::String* m_UnachievedDescription;
    std::int32_t m_Hidden;
    std::int32_t m_Points;

    AchievementDescriptionRecord* ToAchievementDescriptionRecord() const;
};

struct GcScoreData
{
    Kestro::String* m_Category;
    // The 64-bit value in two words; the low word is unsigned.
    std::uint32_t m_ValueLow;
    std::int32_t m_ValueHigh;
    std::int32_t m_Date;
    Kestro::String* m_FormattedValue;
    Kestro::String* m_PlayerID;
    std::int32_t m_Rank;

    ScoreRecord* ToScoreRecord() const;
};

struct GcUserProfileData
{
    Kestro::String* m_UserName;
    Kestro::String* m_UserID;
    // Exactly 1 is a friend.
    std::int32_t m_IsFriend;
    OrvexEngine::Texture2D* m_Image;

    UserProfileRecord* ToUserProfileRecord() const;
};

struct GcLeaderboard : Kestro::Object
{
    // The native request: empty until a load starts and after Dispose.
    Kestro::IntPtr m_InternalLeaderboard;
    LeaderboardRecord* m_GenericLeaderboard;

    void Ctor(LeaderboardRecord* board);
    static GcLeaderboard* New(LeaderboardRecord* board);
    bool Contains(LeaderboardRecord* board) { return m_GenericLeaderboard == board; }
    // Written by the native layer when the load answers; nothing without a record.
    void SetScores(Kestro::ArrayRef<GcScoreData> scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(std::uint32_t maxRange);
    void SetTitle(Kestro::String* title);

    void Internal_LoadScores(Kestro::String* category, std::int32_t from, std::int32_t count, std::int32_t userScope,
                             std::int32_t timeScope);
    void Internal_LoadScoresWithUsers(Kestro::String* category, std::int32_t timeScope,
                                      Kestro::ArrayRef<Kestro::String*> userIDs);
    bool Loading();
    void Dispose();
    void Finalize();
};

struct GameCenterPlatform : Kestro::Object, ISocialPlatform::Calls
{
    void Ctor() {}
    static GameCenterPlatform* New();

    // Requests.
    void Authenticate(LocalUserRecord* localUser, BoolCallback callback) override;
    void LoadFriends(LocalUserRecord* localUser, BoolCallback callback) override;
    void LoadAchievementDescriptions(DescriptionsCallback callback) override;
    void LoadAchievements(AchievementsCallback callback) override;
    void ReportProgress(Kestro::String* achievementID, double progress, BoolCallback callback) override;
    void ReportScore(std::int64_t score, Kestro::String* leaderboardID, BoolCallback callback) override;
    void LoadScoresOfLeaderboardID(Kestro::String* leaderboardID, ScoresCallback callback) override;
    // Raises InvalidCastException for an object that is not a LeaderboardRecord.
    void LoadScoresOfLeaderboard(Kestro::Object* board, BoolCallback callback) override;
    void LoadUsers(Kestro::ArrayRef<Kestro::String*> userIDs, UsersCallback callback) override;
    bool IsLeaderboardLoading(Kestro::Object* board) override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    static void ShowSpecificLeaderboardUI(Kestro::String* leaderboardID, LeaderboardTimeScope scope);
    static void ResetAllAchievements(BoolCallback callback);
    static void ShowDefaultAchievementBanner(bool value);
    LocalUserRecord* get_localUser() override { return GetLocalUser(); }
    LeaderboardRecord* CreateLeaderboard() override { return LeaderboardRecord::New(); }
    AchievementRecord* CreateAchievement() override { return AchievementRecord::New(); }

    // The local user, made on first use and filled from the native layer once it is signed in.
    static LocalUserRecord* GetLocalUser();
    // Passes when the local user is authenticated; else logs one line and fails.
    static bool RequireAuthenticatedUser();

    // Entry points of the native layer.
    static void AuthenticateCallbackWrapper(std::int32_t result);
    static void ClearFriends(std::int32_t count);
    static void SetFriends(GcUserProfileData data, std::int32_t index);
    static void SetFriendImage(OrvexEngine::Texture2D* texture, std::int32_t index);
    static void TriggerFriendsCallbackWrapper(std::int32_t result);
    static void ClearUsers(std::int32_t count);
    static void SetUser(GcUserProfileData data, std::int32_t index);
    static void SetUserImage(OrvexEngine::Texture2D* texture, std::int32_t index);
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(std::int32_t count);
    static void SetAchievementDescription(GcAchievementDescriptionData data, std::int32_t index);
    static void SetAchievementDescriptionImage(OrvexEngine::Texture2D* texture, std::int32_t index);
    static void TriggerAchievementDescriptionCallback();
    static void AchievementCallbackWrapper(Kestro::ArrayRef<GcAchievementData> result);
    static void ProgressCallbackWrapper(bool success);
    static void ScoreCallbackWrapper(bool success);
    static void ScoreLoaderCallbackWrapper(Kestro::ArrayRef<GcScoreData> result);
    static void LeaderboardCallbackWrapper(bool success);
    static void TriggerResetAchievementCallback(bool success);
    static void PopulateLocalUser();
    static void SafeSetUserImage(Kestro::ArrayRef<UserProfileRecord*>& array, OrvexEngine::Texture2D* texture,
                                 std::int32_t index);

    // The leaderboards still loading (tests).
    static std::int32_t GetLeaderboardListCount();

    static BoolCallback s_AuthenticateCallback;
    static BoolCallback s_FriendsCallback;
    static DescriptionsCallback s_AchievementDescriptionLoaderCallback;
    static AchievementsCallback s_AchievementLoaderCallback;
    static BoolCallback s_ProgressCallback;
    static BoolCallback s_ScoreCallback;
    static ScoresCallback s_ScoreLoaderCallback;
    static BoolCallback s_LeaderboardCallback;
    static UsersCallback s_UsersCallback;
    static BoolCallback s_ResetAchievements;
    static Kestro::ArrayRef<AchievementDescriptionRecord*> s_AchievementDescriptions;
    static Kestro::ArrayRef<UserProfileRecord*> s_Friends;
    static Kestro::ArrayRef<UserProfileRecord*> s_Users;
    static LocalUserRecord* s_LocalUser;
    static Kestro::ListRef<GcLeaderboard*> s_Leaderboards;

private:
    static void ReleaseCompletedLeaderboards();
};
} // namespace OrvexEngine::SocialPlatforms::GameCenter
