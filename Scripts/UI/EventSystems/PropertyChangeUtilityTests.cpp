#include "Scripts/UI/EventSystems/PropertyChangeUtility.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestScripts.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace PropertyChangeUtilityTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::Vector2;
using OrvexEngine::UI::PropertyChangeUtility;
using UITestScripts::Keyed;
using UITestScripts::TweenHost;

class PropertyChange : public UIFrameTest
{};

TEST_F(PropertyChange, FloatsChangeOnlyWhenTheBoxedValuesDiffer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float current;
        float value;
        bool changed;
    };
    const Case cases[] = {
        {nan, nan, false}, {0.0F, -0.0F, false}, {-0.0F, 0.0F, false}, {0.0F, 1.0F, true},
        {1.0F, nan, true}, {nan, 1.0F, true},    {2.5F, 2.5F, false},
    };
    for (const Case& c : cases)
    {
        float field = c.current;
        EXPECT_EQ(c.changed, PropertyChangeUtility::SetStruct(field, c.value)) << c.current << " <- " << c.value;
        const float expected = c.changed ? c.value : c.current;
        EXPECT_TRUE(field == expected || (std::isnan(field) && std::isnan(expected)));
        EXPECT_EQ(std::signbit(expected), std::signbit(field)) << "an unchanged field keeps its sign";
    }

    bool flag = false;
    EXPECT_FALSE(PropertyChangeUtility::SetStruct(flag, false));
    EXPECT_TRUE(PropertyChangeUtility::SetStruct(flag, true));
    EXPECT_TRUE(flag);
    char16_t character = u'a';
    EXPECT_FALSE(PropertyChangeUtility::SetStruct(character, u'a'));
    EXPECT_TRUE(PropertyChangeUtility::SetStruct(character, u'b'));
    Vector2 size{nan, 0.0F};
    EXPECT_FALSE(PropertyChangeUtility::SetStruct(size, Vector2{nan, -0.0F}));
    EXPECT_TRUE(PropertyChangeUtility::SetStruct(size, Vector2{nan, 1.0F}));
    EXPECT_EQ(1.0F, size.y);
}

TEST_F(PropertyChange, ReferencesCompareByTheCurrentValuesEquality)
{
    Keyed* first = Keyed::New(1);
    Keyed* field = nullptr;
    EXPECT_FALSE(PropertyChangeUtility::SetClass(field, static_cast<Keyed*>(nullptr)));
    EXPECT_TRUE(PropertyChangeUtility::SetClass(field, first));
    // Another object of equal content is no change: the old one stays.
    EXPECT_FALSE(PropertyChangeUtility::SetClass(field, Keyed::New(1)));
    EXPECT_EQ(first, field);
    EXPECT_TRUE(PropertyChangeUtility::SetClass(field, Keyed::New(2)));
    EXPECT_TRUE(PropertyChangeUtility::SetClass(field, static_cast<Keyed*>(nullptr)));
    EXPECT_EQ(nullptr, field);

    Kestro::String* text = UITestSupport::Text("abc");
    EXPECT_FALSE(PropertyChangeUtility::SetClass(text, UITestSupport::Text("abc")));
    EXPECT_TRUE(PropertyChangeUtility::SetClass(text, UITestSupport::Text("abd")));

    // Two destroyed engine objects both compare equal to null, and so to each other.
    GameObject* gone = Make("gone");
    GameObject* alsoGone = Make("also gone");
    OrvexEngine::Object::DestroyImmediate(gone);
    OrvexEngine::Object::DestroyImmediate(alsoGone);
    GameObject* object = gone;
    EXPECT_FALSE(PropertyChangeUtility::SetClass(object, alsoGone));
    EXPECT_EQ(gone, object);
    EXPECT_TRUE(PropertyChangeUtility::SetClass(object, Make("alive")));
}

struct DirtyCounter
{
    int dirty = 0;
    void SetDirty() { ++dirty; }
};

TEST_F(PropertyChange, LayoutPropertiesMarkTheGroupDirtyOnlyOnAChange)
{
    DirtyCounter group;
    float spacing = std::numeric_limits<float>::quiet_NaN();
    OrvexEngine::UI::SetLayoutProperty(&group, spacing, std::numeric_limits<float>::quiet_NaN());
    std::int32_t padding = 0;
    OrvexEngine::UI::SetLayoutProperty(&group, padding, 0);
    Keyed* keyed = nullptr;
    OrvexEngine::UI::SetLayoutProperty(&group, keyed, static_cast<Keyed*>(nullptr));
    EXPECT_EQ(0, group.dirty);
    OrvexEngine::UI::SetLayoutProperty(&group, padding, 4);
    OrvexEngine::UI::SetLayoutProperty(&group, keyed, Keyed::New(3));
    OrvexEngine::UI::SetLayoutProperty(&group, keyed, Keyed::New(3));
    EXPECT_EQ(2, group.dirty);
    EXPECT_EQ(4, padding);
}

TEST_F(PropertyChange, GetOrAddComponentAddsOnlyWhenMissing)
{
    GameObject* host = Make("host");
    TweenHost* added = OrvexEngine::UI::GetOrAddComponent<TweenHost>(host);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(added, OrvexEngine::UI::GetOrAddComponent<TweenHost>(host));
    Kestro::ListRef<TweenHost*> all = Kestro::ListRef<TweenHost*>::New();
    host->GetComponents<TweenHost>(all);
    EXPECT_EQ(1, all.Count());

    Kestro::Exception* raised = Kestro::CatchExceptions([] { OrvexEngine::UI::GetOrAddComponent<TweenHost>(nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->GetClass()->IsSubclassOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
}
} // namespace PropertyChangeUtilityTests
