/*
 * Builds and prints the social records and registers them, with their interfaces and enums, as
 * script classes. A New function allocates through NewRecord and then runs a Ctor, and the shorter
 * constructors pass defaults on to the fullest one. Each ToString gathers UTF-8 text in a
 * std::string and turns it into a script string at the end. DateTime holds a tick count and works
 * out calendar parts on demand through CivilFromDays. The registration blocks at the end tie the
 * C++ fields, constructors and methods to script names, and connect each record to its read-only
 * interface.
 */
#include "Scripts/Engine/Social/SocialRecords.h"

#include "Platform/Kestro/ClassBuilder.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace OrvexEngine::SocialPlatforms
{
namespace SocialRecordsDetail
{
// Stands between the parts in the text of achievements, descriptions and user profiles; scores and
// leaderboards use labelled, quoted parts instead.
constexpr const char* kSeparator = " - ";

// Gives a bare object of T's script class. Callers must run one of its Ctor functions before
// handing it out, since the defaults (placeholder strings, empty arrays) are set there and not
// here.
template<typename T>
T* NewRecord()
{
    return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
}

// Turns a null string into an empty one, so a record with missing text can still be printed.
std::string Text(Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : std::string();
}

// Capitalised as .NET prints a Boolean, where C++ streams would give "true" or 1.
const char* BoolText(bool value)
{
    return value ? "True" : "False";
}

// Days from 0001-01-01 to the civil date's day, and back (proleptic Gregorian calendar).
struct CivilDate
{
    // Month runs from 1 to 12 and day from 1 to 31. The year is 64 bits wide like the arithmetic
    // that produces it; get_Year narrows it.
    std::int64_t year;
    std::int32_t month, day;
};

// Counts years from 1 March, which puts the leap day at the very end of a year, so month lengths
// follow one fixed pattern. Day 0 traced through: z = 306, era 0, yoe 0, doy 306, mp = 1532 / 153
// = 10, day = 306 - 306 + 1 = 1, month 1, and the year goes up from 0 to 1, giving 0001-01-01.
CivilDate CivilFromDays(std::int64_t daysFromYearOne)
{
    // Shifted so that 0 is 0000-03-01, as the usual civil-from-days algorithm counts.
    const std::int64_t z = daysFromYearOne + 306;
    // The calendar repeats every 400 years, which is 146097 days. Integer division rounds toward
    // zero, so this holds only while z is not negative; dates from year one onward meet that.
    const std::int64_t era = z / 146097;
    // Day within the 400-year era, 0 to 146096.
    const std::int64_t doe = z - era * 146097;
    // Year within the era, 0 to 399. The corrections take out the leap days so that dividing by
    // 365 comes out right. The last term matters on one day only: for doe 146096 the sum is 146096
    // - 100 + 4 - 1 = 145999, which gives 399; without it, 146000 / 365 would give 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Day within the March-based year, 0 for 1 March and up to 365 for 29 February.
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index from 0 for March to 11 for February. March to July has 31 + 30 + 31 + 30 + 31 =
    // 153 days, and the same pattern starts again in August, so five months per 153 days gives the
    // index without a table.
    const std::int64_t mp = (5 * doy + 2) / 153;
    // (153 * mp + 2) / 5 is the number of days before month mp: 0 for March, 155 / 5 = 31 for
    // April, 306 for January. The + 1 makes days start at 1.
    const std::int32_t day = static_cast<std::int32_t>(doy - (153 * mp + 2) / 5 + 1);
    // Indices 0 to 9 become March to December, 10 and 11 become January and February.
    const std::int32_t month = static_cast<std::int32_t>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year but belong to the next calendar year, hence
    // the extra 1.
    return CivilDate{yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// 64-bit like the tick counts it divides, since a day's worth of ticks is too large for 32 bits.
constexpr std::int64_t kTicksPerDay = DateTime::kTicksPerSecond * 86400;
} // namespace SocialRecordsDetail

// Gives local wall-clock time in whole seconds. The result carries no time zone, so it cannot be
// compared directly with a date built from plain Unix seconds, which is in UTC.
DateTime DateTime::get_Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form writes into the caller's struct, so threads share no static buffer.
    localtime_r(&now, &local);
    // tm_gmtoff is the local offset east of UTC in seconds, including summer time if in force: at
    // two hours ahead, 7200 is added and the clock reads two hours later than UTC.
    return FromUnixSeconds(static_cast<std::int64_t>(now) + local.tm_gmtoff);
}

// Whole-number division drops the time of day before the conversion. The year, month and day
// getters each repeat the full conversion, as nothing is cached.
std::int32_t DateTime::get_Year() const
{
    return static_cast<std::int32_t>(
        SocialRecordsDetail::CivilFromDays(m_Ticks / SocialRecordsDetail::kTicksPerDay).year);
}

std::int32_t DateTime::get_Month() const
{
    return SocialRecordsDetail::CivilFromDays(m_Ticks / SocialRecordsDetail::kTicksPerDay).month;
}

std::int32_t DateTime::get_Day() const
{
    return SocialRecordsDetail::CivilFromDays(m_Ticks / SocialRecordsDetail::kTicksPerDay).day;
}

Kestro::String* DateTime::ToString() const
{
    // The remainder after whole days is the time of day; dividing by the ticks per second then
    // drops any fraction of a second.
    const std::int64_t secondsOfDay = (m_Ticks % SocialRecordsDetail::kTicksPerDay) / kTicksPerSecond;
    char text[40];
    // Zero-padded, so texts with four-digit years also sort by date. For 3661 seconds the parts
    // are 3661 / 3600 = 1, 61 % 60 = 1 and 3661 % 60 = 1, printed as 01:01:01. The usual result is
    // 19 characters, well within the buffer, and snprintf would cut off anything longer.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", get_Year(), get_Month(), get_Day(),
                  static_cast<int>(secondsOfDay / 3600), static_cast<int>(secondsOfDay / 60 % 60),
                  static_cast<int>(secondsOfDay % 60));
    return Kestro::String::New(text);
}

// The other two constructors end up here. Values are stored as given: the percentage is not
// clamped, nor compared with the completed flag.
void AchievementRecord::Ctor(Kestro::String* id, double percentCompleted, bool completed, bool hidden,
                             DateTime lastReportedDate)
{
    m_Id = id;
    m_PercentCompleted = percentCompleted;
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = lastReportedDate;
}

// Completed stays false even for 100 percent, because the flag is not worked out from the number.
// The minimum date marks an achievement not yet reported.
void AchievementRecord::CtorIdPercent(Kestro::String* id, double percentCompleted)
{
    Ctor(id, percentCompleted, false, false, DateTime::get_MinValue());
}

// Uses a placeholder ID and not null, so a new record can be printed and read before a script sets
// its own.
void AchievementRecord::CtorEmpty()
{
    CtorIdPercent(Kestro::String::New(kPlaceholderAchievement), 0.0);
}

AchievementRecord* AchievementRecord::New()
{
    AchievementRecord* record = SocialRecordsDetail::NewRecord<AchievementRecord>();
    record->CtorEmpty();
    return record;
}

// std::to_string writes a double with six decimals, so a half-finished hidden achievement reads
// "first - 50.000000 - False - True - 1970-01-01 00:00:00".
Kestro::String* AchievementRecord::ToString()
{
    using namespace SocialRecordsDetail;
    const std::string text = Text(m_Id) + kSeparator + std::to_string(m_PercentCompleted) + kSeparator +
                             BoolText(m_Completed) + kSeparator + BoolText(m_Hidden) + kSeparator +
                             Text(m_LastReportedDate.ToString());
    return Kestro::String::New(text);
}

// The only constructor: a description has no defaults, so the caller supplies all seven values.
// They are stored unchecked, and the image is kept as the reference passed in, with no texture
// created here.
void AchievementDescriptionRecord::Ctor(Kestro::String* id, Kestro::String* title, OrvexEngine::Texture2D* image,
                                        Kestro::String* achievedDescription, Kestro::String* unachievedDescription,
                                        bool hidden, std::int32_t points)
{
    m_Id = id;
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achievedDescription;
    m_UnachievedDescription = unachievedDescription;
    m_Hidden = hidden;
    m_Points = points;
}

// The image is left out, and points are printed before the hidden flag, the reverse of the
// constructor's order.
Kestro::String* AchievementDescriptionRecord::ToString()
{
    using namespace SocialRecordsDetail;
    const std::string text = Text(m_Id) + kSeparator + Text(m_Title) + kSeparator + Text(m_AchievedDescription) +
                             kSeparator + Text(m_UnachievedDescription) + kSeparator + std::to_string(m_Points) +
                             kSeparator + BoolText(m_Hidden);
    return Kestro::String::New(text);
}

// Stores all six values unchecked; CtorIdValue and scores with a known date and rank both go
// through it.
void ScoreRecord::Ctor(Kestro::String* leaderboardID, std::int64_t value, Kestro::String* userID, DateTime date,
                       Kestro::String* formattedValue, std::int32_t rank)
{
    m_LeaderboardID = leaderboardID;
    m_Value = value;
    m_UserID = userID;
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_Rank = rank;
}

// For a score that has no rank yet: rank -1, an empty formatted value, the placeholder user and
// the current local time. Since the clock is read here, two scores made in different seconds carry
// different dates.
void ScoreRecord::CtorIdValue(Kestro::String* leaderboardID, std::int64_t value)
{
    Ctor(leaderboardID, value, Kestro::String::New(kPlaceholderID), DateTime::get_Now(), Kestro::String::New(""), -1);
}

// The formatted value is not printed, only the raw number, as in "Rank: '-1' Value: '100'
// Leaderboard: 'best'", followed by user and date.
Kestro::String* ScoreRecord::ToString()
{
    using namespace SocialRecordsDetail;
    const std::string text = "Rank: '" + std::to_string(m_Rank) + "' Value: '" + std::to_string(m_Value) +
                             "' Leaderboard: '" + Text(m_LeaderboardID) + "' User: '" + Text(m_UserID) + "' Date: '" +
                             Text(m_Date.ToString()) + "'";
    return Kestro::String::New(text);
}

void LeaderboardRecord::Ctor()
{
    // Must come first: the local score and the title below are both taken from m_Id.
    m_Id = Kestro::String::New(kPlaceholderLeaderboard);
    // Starts at 1 and spans ten scores, so a script that sets no range asks for the first ten.
    m_Range = ScoreRange{1, 10};
    m_UserScope = LeaderboardUserScope::Global;
    m_TimeScope = LeaderboardTimeScope::AllTime;
    m_Loading = false;
    // Allocated and constructed in two steps, like the New functions do. The board then has a
    // local score with value 0 and rank -1 from the start, and readers of get_localUserScore need
    // not expect null on a new board.
    m_LocalUserScore = SocialRecordsDetail::NewRecord<ScoreRecord>();
    m_LocalUserScore->CtorIdValue(m_Id, 0);
    m_MaxRange = 0;
    // An empty array, not null, so that scripts can take its length before a load has finished.
    // The user filter below is set up the same way.
    m_Scores = Kestro::ArrayRef<ScoreRecord*>::New(0);
    // The title shows the placeholder ID until SetTitle supplies another.
    m_Title = m_Id;
    m_UserIDs = Kestro::ArrayRef<Kestro::String*>::New(0);
}

LeaderboardRecord* LeaderboardRecord::New()
{
    LeaderboardRecord* record = SocialRecordsDetail::NewRecord<LeaderboardRecord>();
    record->Ctor();
    return record;
}

// Prints the sizes of the score list and the user filter, not their contents.
Kestro::String* LeaderboardRecord::ToString()
{
    using namespace SocialRecordsDetail;
    // Null arrays print as 0. The scope names are chosen by comparison with a final fallback:
    // whatever is not FriendsOnly prints as Global, and whatever is neither Today nor Week prints
    // as AllTime. A new enum value therefore needs its own branch here.
    const std::string text = "ID: '" + Text(m_Id) + "' Title: '" + Text(m_Title) + "' Loading: '" +
                             BoolText(m_Loading) + "' Range: [" + std::to_string(m_Range.from) + "," +
                             std::to_string(m_Range.count) + "] MaxRange: '" + std::to_string(m_MaxRange) +
                             "' Scores: '" + std::to_string(m_Scores ? m_Scores.Length() : 0) + "' UserScope: '" +
                             (m_UserScope == LeaderboardUserScope::FriendsOnly ? "FriendsOnly" : "Global") +
                             "' TimeScope: '" +
                             (m_TimeScope == LeaderboardTimeScope::Today  ? "Today"
                              : m_TimeScope == LeaderboardTimeScope::Week ? "Week"
                                                                          : "AllTime") +
                             "' UserFilter: '" + std::to_string(m_UserIDs ? m_UserIDs.Length() : 0) + "'";
    return Kestro::String::New(text);
}

// Creates a new 32 by 32 texture on each call, which is an engine object separate from the record.
// Code that drops such a profile has to think of the texture too; the tests destroy it by hand.
void UserProfileRecord::CtorEmpty()
{
    m_UserName = Kestro::String::New(kPlaceholderName);
    m_ID = Kestro::String::New(kPlaceholderID);
    m_IsFriend = false;
    m_State = ProfileState::Offline;
    m_Image = OrvexEngine::Texture2D::New(32, 32, OrvexEngine::TextureFormat::ARGB32, true);
}

// Unlike CtorEmpty it makes no texture: the image passed in is kept, and null leaves the profile
// without one. That suits converted friend lists, where many profiles are made at once.
void UserProfileRecord::Ctor(Kestro::String* userName, Kestro::String* id, bool isFriend, ProfileState state,
                             OrvexEngine::Texture2D* image)
{
    m_UserName = userName;
    m_ID = id;
    m_IsFriend = isFriend;
    m_State = state;
    m_Image = image;
}

// Runs the full constructor, so a profile made this way does not allocate the placeholder texture.
UserProfileRecord* UserProfileRecord::New(Kestro::String* userName, Kestro::String* id, bool isFriend,
                                          ProfileState state, OrvexEngine::Texture2D* image)
{
    UserProfileRecord* record = SocialRecordsDetail::NewRecord<UserProfileRecord>();
    record->Ctor(userName, id, isFriend, state, image);
    return record;
}

// The ID comes before the name, although the constructor takes the name first. The state is
// printed as its number, not its name.
Kestro::String* UserProfileRecord::ToString()
{
    using namespace SocialRecordsDetail;
    const std::string text = Text(m_ID) + kSeparator + Text(m_UserName) + kSeparator + BoolText(m_IsFriend) +
                             kSeparator + std::to_string(static_cast<std::int32_t>(m_State));
    return Kestro::String::New(text);
}

// The base part comes first and brings the placeholder name, ID and texture, so each new local
// user allocates a texture as well. The user starts signed out with an empty, non-null friends
// array.
void LocalUserRecord::Ctor()
{
    CtorEmpty();
    m_Friends = Kestro::ArrayRef<UserProfileRecord*>::New(0);
    m_Authenticated = false;
    m_Underage = false;
}

LocalUserRecord* LocalUserRecord::New()
{
    LocalUserRecord* record = SocialRecordsDetail::NewRecord<LocalUserRecord>();
    record->Ctor();
    return record;
}
} // namespace OrvexEngine::SocialPlatforms

// Fixes the assembly and namespace that the registrations below share. The braces after each use
// are the registration body, in which c is the builder for that class.
#define ORVEX_SOCIAL_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine.SocialPlatforms", name)

// The read-only interfaces: abstract methods only (SocialInterfaces.h lists them).
ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::IAchievement, void, "IAchievement")
{
    using namespace OrvexEngine::SocialPlatforms;
    // The list macro expands to one AbstractMethod call per member, semicolon included. Its types
    // are written without a namespace, so the using directive above is needed for it to compile.
    ORVEX_IACHIEVEMENT_MEMBERS(ORVEX_SOCIAL_ABSTRACT_METHOD)
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::IAchievementDescription, void, "IAchievementDescription")
{
    using namespace OrvexEngine::SocialPlatforms;
    ORVEX_IACHIEVEMENT_DESCRIPTION_MEMBERS(ORVEX_SOCIAL_ABSTRACT_METHOD)
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::IScore, void, "IScore")
{
    using namespace OrvexEngine::SocialPlatforms;
    ORVEX_ISCORE_MEMBERS(ORVEX_SOCIAL_ABSTRACT_METHOD)
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::ILeaderboard, void, "ILeaderboard")
{
    using namespace OrvexEngine::SocialPlatforms;
    ORVEX_ILEADERBOARD_MEMBERS(ORVEX_SOCIAL_ABSTRACT_METHOD)
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::IUserProfile, void, "IUserProfile")
{
    using namespace OrvexEngine::SocialPlatforms;
    ORVEX_IUSER_PROFILE_MEMBERS(ORVEX_SOCIAL_ABSTRACT_METHOD)
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::ILocalUser, void, "ILocalUser")
{
    using namespace OrvexEngine::SocialPlatforms;
    // Makes the script interface extend IUserProfile, so the list here adds only friends,
    // authenticated and underage.
    c.Implements<IUserProfile>();
    ORVEX_ILOCAL_USER_MEMBERS(ORVEX_SOCIAL_ABSTRACT_METHOD)
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::ISocialPlatform, void, "ISocialPlatform")
{
    using namespace OrvexEngine::SocialPlatforms;
    // SocialScriptMethodName registers LoadScoresOfLeaderboardID and LoadScoresOfLeaderboard both
    // as "LoadScores". Scripts tell them apart by parameter types, as the number of parameters is
    // the same.
    ORVEX_ISOCIAL_PLATFORM_MEMBERS(ORVEX_SOCIAL_ABSTRACT_METHOD)
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::DateTime, void, "DateTime")
{
    using OrvexEngine::SocialPlatforms::DateTime;
    // The tick count is the only state and is private; scripts read it, or the calendar parts
    // worked out from it, through the methods below.
    c.Field("m_Ticks", &DateTime::m_Ticks, Kestro::kFieldPrivate);
    c.Method<&DateTime::get_Ticks>("get_Ticks");
    c.Method<&DateTime::get_Year>("get_Year");
    c.Method<&DateTime::get_Month>("get_Month");
    c.Method<&DateTime::get_Day>("get_Day");
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::LeaderboardUserScope, void, "LeaderboardUserScope")
{
    // Values are taken from the C++ enumerators, so script and native numbers cannot drift apart.
    // A new enumerator must be added here before scripts can name it.
    c.Value("Global", OrvexEngine::SocialPlatforms::LeaderboardUserScope::Global);
    c.Value("FriendsOnly", OrvexEngine::SocialPlatforms::LeaderboardUserScope::FriendsOnly);
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::LeaderboardTimeScope, void, "LeaderboardTimeScope")
{
    c.Value("Today", OrvexEngine::SocialPlatforms::LeaderboardTimeScope::Today);
    c.Value("Week", OrvexEngine::SocialPlatforms::LeaderboardTimeScope::Week);
    c.Value("AllTime", OrvexEngine::SocialPlatforms::LeaderboardTimeScope::AllTime);
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::ProfileState, void, "ProfileState")
{
    using OrvexEngine::SocialPlatforms::ProfileState;
    c.Value("Online", ProfileState::Online);
    c.Value("OnlineAndAway", ProfileState::OnlineAndAway);
    c.Value("OnlineAndBusy", ProfileState::OnlineAndBusy);
    c.Value("Offline", ProfileState::Offline);
    c.Value("Playing", ProfileState::Playing);
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::ScoreRange, void, "ScoreRange")
{
    // Registered without the private flag that the records' fields carry, as the range is a plain
    // pair of numbers with no accessors.
    c.Field("from", &OrvexEngine::SocialPlatforms::ScoreRange::from);
    c.Field("count", &OrvexEngine::SocialPlatforms::ScoreRange::count);
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::AchievementRecord, Kestro::Object, "AchievementRecord")
{
    using OrvexEngine::SocialPlatforms::AchievementRecord;
    // Connects the operations of IAchievement to this record's own methods, which is what lets
    // Kestro::CallsOf find them. The record needs a matching method for each member in the
    // interface's list.
    Kestro::ImplementCalls<OrvexEngine::SocialPlatforms::IAchievement, AchievementRecord>(c);
    c.Field("m_Id", &AchievementRecord::m_Id, Kestro::kFieldPrivate);
    c.Field("m_PercentCompleted", &AchievementRecord::m_PercentCompleted, Kestro::kFieldPrivate);
    c.Field("m_Completed", &AchievementRecord::m_Completed, Kestro::kFieldPrivate);
    c.Field("m_Hidden", &AchievementRecord::m_Hidden, Kestro::kFieldPrivate);
    c.Field("m_LastReportedDate", &AchievementRecord::m_LastReportedDate, Kestro::kFieldPrivate);
    // Three overloads, told apart by their parameters: five, two or none.
    c.Constructor<&AchievementRecord::Ctor>();
    c.Constructor<&AchievementRecord::CtorIdPercent>();
    c.Constructor<&AchievementRecord::CtorEmpty>();
    c.Method<&AchievementRecord::get_id>("get_id");
    // Only the ID and the percentage have setters; completed, hidden and the date are fixed by the
    // constructor.
    c.Method<&AchievementRecord::set_id>("set_id");
    c.Method<&AchievementRecord::get_percentCompleted>("get_percentCompleted");
    c.Method<&AchievementRecord::set_percentCompleted>("set_percentCompleted");
    c.Method<&AchievementRecord::get_completed>("get_completed");
    c.Method<&AchievementRecord::get_hidden>("get_hidden");
    c.Method<&AchievementRecord::get_lastReportedDate>("get_lastReportedDate");
    // Passing flags replaces the default, so public has to be repeated beside virtual. Virtual
    // lets a call made through the object base class reach this version.
    c.Method<&AchievementRecord::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::AchievementDescriptionRecord, Kestro::Object,
                   "AchievementDescriptionRecord")
{
    using OrvexEngine::SocialPlatforms::AchievementDescriptionRecord;
    Kestro::ImplementCalls<OrvexEngine::SocialPlatforms::IAchievementDescription, AchievementDescriptionRecord>(c);
    c.Field("m_Id", &AchievementDescriptionRecord::m_Id, Kestro::kFieldPrivate);
    c.Field("m_Title", &AchievementDescriptionRecord::m_Title, Kestro::kFieldPrivate);
    c.Field("m_Image", &AchievementDescriptionRecord::m_Image, Kestro::kFieldPrivate);
    c.Field("m_AchievedDescription", &AchievementDescriptionRecord::m_AchievedDescription, Kestro::kFieldPrivate);
    c.Field("m_UnachievedDescription", &AchievementDescriptionRecord::m_UnachievedDescription, Kestro::kFieldPrivate);
    c.Field("m_Hidden", &AchievementDescriptionRecord::m_Hidden, Kestro::kFieldPrivate);
    c.Field("m_Points", &AchievementDescriptionRecord::m_Points, Kestro::kFieldPrivate);
    c.Constructor<&AchievementDescriptionRecord::Ctor>();
    c.Method<&AchievementDescriptionRecord::get_id>("get_id");
    c.Method<&AchievementDescriptionRecord::set_id>("set_id");
    c.Method<&AchievementDescriptionRecord::get_title>("get_title");
    c.Method<&AchievementDescriptionRecord::get_image>("get_image");
    // The image can be replaced after construction, and so can the ID; the other values have no
    // setter.
    c.Method<&AchievementDescriptionRecord::SetImage>("SetImage");
    c.Method<&AchievementDescriptionRecord::get_achievedDescription>("get_achievedDescription");
    c.Method<&AchievementDescriptionRecord::get_unachievedDescription>("get_unachievedDescription");
    c.Method<&AchievementDescriptionRecord::get_hidden>("get_hidden");
    c.Method<&AchievementDescriptionRecord::get_points>("get_points");
    c.Method<&AchievementDescriptionRecord::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::ScoreRecord, Kestro::Object, "ScoreRecord")
{
    using OrvexEngine::SocialPlatforms::ScoreRecord;
    Kestro::ImplementCalls<OrvexEngine::SocialPlatforms::IScore, ScoreRecord>(c);
    c.Field("m_LeaderboardID", &ScoreRecord::m_LeaderboardID, Kestro::kFieldPrivate);
    c.Field("m_Value", &ScoreRecord::m_Value, Kestro::kFieldPrivate);
    c.Field("m_UserID", &ScoreRecord::m_UserID, Kestro::kFieldPrivate);
    c.Field("m_Date", &ScoreRecord::m_Date, Kestro::kFieldPrivate);
    c.Field("m_FormattedValue", &ScoreRecord::m_FormattedValue, Kestro::kFieldPrivate);
    c.Field("m_Rank", &ScoreRecord::m_Rank, Kestro::kFieldPrivate);
    c.Constructor<&ScoreRecord::Ctor>();
    // The short form for scripts that report a score; the full form above also takes date,
    // formatted text and rank.
    c.Constructor<&ScoreRecord::CtorIdValue>();
    c.Method<&ScoreRecord::get_leaderboardID>("get_leaderboardID");
    c.Method<&ScoreRecord::set_leaderboardID>("set_leaderboardID");
    c.Method<&ScoreRecord::get_value>("get_value");
    // Board and value can be changed by a script, while user, date, formatted value and rank are
    // read-only once constructed.
    c.Method<&ScoreRecord::set_value>("set_value");
    c.Method<&ScoreRecord::get_userID>("get_userID");
    c.Method<&ScoreRecord::get_date>("get_date");
    c.Method<&ScoreRecord::get_formattedValue>("get_formattedValue");
    c.Method<&ScoreRecord::get_rank>("get_rank");
    c.Method<&ScoreRecord::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::LeaderboardRecord, Kestro::Object, "LeaderboardRecord")
{
    using OrvexEngine::SocialPlatforms::LeaderboardRecord;
    Kestro::ImplementCalls<OrvexEngine::SocialPlatforms::ILeaderboard, LeaderboardRecord>(c);
    // Field types include references to other registered classes, such as ScoreRecord for the
    // local score and an array of them for the results.
    c.Field("m_Id", &LeaderboardRecord::m_Id, Kestro::kFieldPrivate);
    c.Field("m_UserScope", &LeaderboardRecord::m_UserScope, Kestro::kFieldPrivate);
    c.Field("m_Range", &LeaderboardRecord::m_Range, Kestro::kFieldPrivate);
    c.Field("m_TimeScope", &LeaderboardRecord::m_TimeScope, Kestro::kFieldPrivate);
    c.Field("m_Loading", &LeaderboardRecord::m_Loading, Kestro::kFieldPrivate);
    c.Field("m_LocalUserScore", &LeaderboardRecord::m_LocalUserScore, Kestro::kFieldPrivate);
    c.Field("m_MaxRange", &LeaderboardRecord::m_MaxRange, Kestro::kFieldPrivate);
    c.Field("m_Scores", &LeaderboardRecord::m_Scores, Kestro::kFieldPrivate);
    c.Field("m_Title", &LeaderboardRecord::m_Title, Kestro::kFieldPrivate);
    c.Field("m_UserIDs", &LeaderboardRecord::m_UserIDs, Kestro::kFieldPrivate);
    c.Constructor<&LeaderboardRecord::Ctor>();
    c.Method<&LeaderboardRecord::get_id>("get_id");
    // The set_ methods for ID, user scope, range and time scope describe what to ask for.
    c.Method<&LeaderboardRecord::set_id>("set_id");
    c.Method<&LeaderboardRecord::get_userScope>("get_userScope");
    c.Method<&LeaderboardRecord::set_userScope>("set_userScope");
    c.Method<&LeaderboardRecord::get_range>("get_range");
    c.Method<&LeaderboardRecord::set_range>("set_range");
    c.Method<&LeaderboardRecord::get_timeScope>("get_timeScope");
    c.Method<&LeaderboardRecord::set_timeScope>("set_timeScope");
    c.Method<&LeaderboardRecord::get_loading>("get_loading");
    c.Method<&LeaderboardRecord::get_localUserScore>("get_localUserScore");
    c.Method<&LeaderboardRecord::get_maxRange>("get_maxRange");
    c.Method<&LeaderboardRecord::get_scores>("get_scores");
    c.Method<&LeaderboardRecord::get_title>("get_title");
    // These four Set methods take the outcome of a load: the user's own score, the largest range,
    // the scores and the title. They are not part of ILeaderboard, so code holding only the
    // interface cannot call them.
    c.Method<&LeaderboardRecord::SetLocalUserScore>("SetLocalUserScore");
    c.Method<&LeaderboardRecord::SetMaxRange>("SetMaxRange");
    c.Method<&LeaderboardRecord::SetScores>("SetScores");
    c.Method<&LeaderboardRecord::SetTitle>("SetTitle");
    // Also absent from ILeaderboard, so the user filter can be read only from the record itself.
    c.Method<&LeaderboardRecord::GetUserFilter>("GetUserFilter");
    c.Method<&LeaderboardRecord::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::UserProfileRecord, Kestro::Object, "UserProfileRecord")
{
    using OrvexEngine::SocialPlatforms::UserProfileRecord;
    Kestro::ImplementCalls<OrvexEngine::SocialPlatforms::IUserProfile, UserProfileRecord>(c);
    c.Field("m_UserName", &UserProfileRecord::m_UserName, Kestro::kFieldPrivate);
    c.Field("m_ID", &UserProfileRecord::m_ID, Kestro::kFieldPrivate);
    c.Field("m_IsFriend", &UserProfileRecord::m_IsFriend, Kestro::kFieldPrivate);
    c.Field("m_State", &UserProfileRecord::m_State, Kestro::kFieldPrivate);
    c.Field("m_Image", &UserProfileRecord::m_Image, Kestro::kFieldPrivate);
    // The two constructors differ in more than their parameters: the empty one allocates a
    // texture, the full one does not.
    c.Constructor<&UserProfileRecord::CtorEmpty>();
    c.Constructor<&UserProfileRecord::Ctor>();
    c.Method<&UserProfileRecord::get_userName>("get_userName");
    c.Method<&UserProfileRecord::get_id>("get_id");
    c.Method<&UserProfileRecord::get_isFriend>("get_isFriend");
    c.Method<&UserProfileRecord::get_state>("get_state");
    c.Method<&UserProfileRecord::get_image>("get_image");
    // The three setters are not in IUserProfile, which keeps a profile held through the interface
    // read-only.
    c.Method<&UserProfileRecord::SetUserName>("SetUserName");
    c.Method<&UserProfileRecord::SetUserID>("SetUserID");
    c.Method<&UserProfileRecord::SetImage>("SetImage");
    c.Method<&UserProfileRecord::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_SOCIAL_CLASS(OrvexEngine::SocialPlatforms::LocalUserRecord, OrvexEngine::SocialPlatforms::UserProfileRecord,
                   "LocalUserRecord")
{
    using OrvexEngine::SocialPlatforms::LocalUserRecord;
    // Only ILocalUser is connected here. IUserProfile comes with the base class, whose fields and
    // methods are not registered again.
    Kestro::ImplementCalls<OrvexEngine::SocialPlatforms::ILocalUser, LocalUserRecord>(c);
    c.Field("m_Friends", &LocalUserRecord::m_Friends, Kestro::kFieldPrivate);
    c.Field("m_Authenticated", &LocalUserRecord::m_Authenticated, Kestro::kFieldPrivate);
    c.Field("m_Underage", &LocalUserRecord::m_Underage, Kestro::kFieldPrivate);
    c.Constructor<&LocalUserRecord::Ctor>();
    c.Method<&LocalUserRecord::get_friends>("get_friends");
    c.Method<&LocalUserRecord::get_authenticated>("get_authenticated");
    c.Method<&LocalUserRecord::get_underage>("get_underage");
    // Lets the platform update the one local user in place, so references that scripts already
    // hold see the new friends and sign-in state.
    c.Method<&LocalUserRecord::SetFriendList>("SetFriendList");
    c.Method<&LocalUserRecord::SetAuthenticated>("SetAuthenticated");
    c.Method<&LocalUserRecord::SetUnderage>("SetUnderage");
}
