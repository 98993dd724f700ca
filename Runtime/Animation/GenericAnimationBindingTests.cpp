/*
 * Checks the binding layer against a live Root/Arm/Hand hierarchy, from the hashing of names to
 * reads and writes through bound curves. The fixture registers a test component class and puts one
 * instance on Hand; its helper turns an attribute name into a GenericBinding and binds that to a
 * transform, so a test can compare the curve's answers with the component's own fields. Built-in
 * kinds go through the engine's shared cache, while the custom-type test fills a cache of its own.
 * The component's transfer function is the source of the attribute names and flags that the
 * expectations rest on.
 */
#include "Runtime/Animation/GenericAnimationBinding.h"

#include "Runtime/Animation/Testing/LegacyAnimationTestSupport.h"
#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// A component with one field of each kind the binding layer tells apart. Test classes take IDs the
// engine list leaves free below the derivation matrix's bound.
class BindingTestComponent : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(BindingTestComponent, Behaviour, 312)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit BindingTestComponent(MemoryLabel label) : Behaviour(label) {}
    static Object* Create(MemoryLabel label, ObjectCreationMode)
    {
        return ORVEX_NEW(BindingTestComponent, label)(label);
    }

    // The names given here are the attribute texts that curves hash, so renaming one breaks the
    // tests that bind it. m_Enabled is not listed but is bound by a test, so the base transfer has
    // to stay.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Plain, "m_Plain");
        // Same UInt8 storage as m_Plain: the meta flag alone makes this one bind as a boolean
        // while m_Plain stays unbound.
        transfer.Transfer(m_Flag, "m_Flag", kIntegerAsBooleanMetaFlag);
        transfer.Transfer(m_On, "m_On");
        transfer.Align();
        // A colour is a node with children, so "m_Tint.g" binds as a float whereas "m_Tint" itself
        // does not.
        transfer.Transfer(m_Tint, "m_Tint");
        // A float would bind by its type; the flag is what keeps it out.
        transfer.Transfer(m_Locked, "m_Locked", kNotAnimatableMetaFlag);
        transfer.Transfer(m_Count, "m_Count");
    }

    float m_Speed = 1.0F;
    UInt8 m_Plain = 0;
    UInt8 m_Flag = 0;
    bool m_On = false;
    ColorRGBA m_Tint = ColorRGBA(0, 0, 0, 1);
    float m_Locked = 0.0F;
    SInt32 m_Count = 0;
};
ORVEX_IMPLEMENT_SERIALIZE(BindingTestComponent)

namespace GenericAnimationBindingTests
{
using namespace LegacyAnimationTesting;

// Holds the three-level hierarchy and the registered test class for the length of one test.
class GenericBindingLayer : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        LegacyAnimationTest::SetUp();
        ClassRegistry& registry = GetClassRegistry();
        registry.RegisterClassType(BindingTestComponent::kClassID, ClassID(Behaviour), "BindingTestComponent",
                                   int(sizeof(BindingTestComponent)), &BindingTestComponent::Create, false);
        // The matrix has to be rebuilt once the class is registered and before the component is
        // used, since custom bindings are chosen by class derivation.
        registry.BuildDerivationMatrix();
        ASSERT_NE(nullptr, GetGenericAnimationBindingCache());
        m_Root = Make("Root");
        m_Arm = Make("Arm", m_Root);
        m_Hand = Make("Hand", m_Arm);
        m_Component = AddComponentOf<BindingTestComponent>(*m_Hand);
    }
    // Undoes SetUp in reverse: the base fixture tears down while the test class is still
    // registered, then the class goes and the matrix is rebuilt without it.
    void TearDown() override
    {
        LegacyAnimationTest::TearDown();
        ClassRegistry& registry = GetClassRegistry();
        registry.UnregisterClassType(BindingTestComponent::kClassID);
        registry.BuildDerivationMatrix();
    }

    // Binds at Hand when no object is given. BindGeneric receives the transform itself, so the
    // path does not locate the target here; it matters because the empty path hashes to 0, which
    // marks the animated root.
    int Bind(int classID, const char* attribute, GenericBoundCurve& bound, Orvex::GameObject* at = nullptr)
    {
        GenericBinding binding;
        GetGenericAnimationBindingCache()->CreateGenericBinding(at == m_Root ? "" : "Arm/Hand", classID, 0, attribute,
                                                                false, binding);
        return GetGenericAnimationBindingCache()->BindGeneric(binding, *(at ? at : m_Hand)->QueryTransform(), bound);
    }

    Orvex::GameObject* m_Root = nullptr;
    Orvex::GameObject* m_Arm = nullptr;
    Orvex::GameObject* m_Hand = nullptr;
    BindingTestComponent* m_Component = nullptr;
};

TEST(GenericBindingHashes, PathsAndAttributesHashAsTheirWholeTextAndTheRootAsZero)
{
    EXPECT_EQ(0x352441C2U, HashBindingText("abc"));
    EXPECT_EQ(0x7C5A22F6U, HashBindingText("m_IsActive"));
    EXPECT_EQ(0U, HashBindingText(""));
    UInt32 state = CRC32Begin();
    // The initial state already ends as 0, so a root reached without appending any name agrees
    // with the hash of the empty text.
    EXPECT_EQ(0U, CRC32End(state));
    state = AppendBindingName(state, "a", '/');
    EXPECT_EQ(HashBindingText("a"), CRC32End(state));
    // The state is no longer the initial one, so "/" is hashed before "b". A hierarchy walk can
    // thus extend the parent's state instead of hashing the whole path again.
    state = AppendBindingName(state, "b", '/');
    EXPECT_EQ(HashBindingText("a/b"), CRC32End(state));
    EXPECT_EQ(HashBindingText("m_Color.r"),
              CRC32End(AppendBindingName(AppendBindingName(CRC32Begin(), "m_Color", '.'), "r", '.')));
}

TEST_F(GenericBindingLayer, EachKindOfFieldBindsByItsTypeAndMetaFlags)
{
    struct Case
    {
        int classID;
        const char* attribute;
        int expectedResult;
        int expectedType;
    } cases[] = {
        {BindingTestComponent::kClassID, "m_Speed", kBoundFloatValue, kGenericFloatField},
        {BindingTestComponent::kClassID, "m_On", kBoundBooleanValue, kGenericBooleanField},
        {BindingTestComponent::kClassID, "m_Flag", kBoundBooleanValue, kGenericBooleanField},
        {BindingTestComponent::kClassID, "m_Enabled", kBoundBooleanValue, kGenericBooleanField},
        {BindingTestComponent::kClassID, "m_Plain", kBoundNotBound, kGenericUnbound},
        {BindingTestComponent::kClassID, "m_Tint.g", kBoundFloatValue, kGenericFloatField},
        {BindingTestComponent::kClassID, "m_Tint", kBoundNotBound, kGenericUnbound},
        {BindingTestComponent::kClassID, "m_Locked", kBoundNotBound, kGenericUnbound},
        {BindingTestComponent::kClassID, "m_Count", kBoundNotBound, kGenericUnbound},
        {ClassID(Animation), "m_Speed", kBoundNotBound, kGenericUnbound},
        {ClassID(GameObject), "m_IsActive", kBoundBooleanValue, kGenericGameObjectActive},
        {ClassID(GameObject), "m_Name", kBoundNotBound, kGenericUnbound},
        {95, "anything", kBoundFloatValue, kGenericUnbound},
        {400, "m_Speed", kBoundNotBound, kGenericUnbound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        SCOPED_TRACE(c.classID);
        // A fresh curve per row, so that kGenericUnbound in a failing row cannot be hidden by what
        // an earlier row bound.
        GenericBoundCurve bound;
        // The result and the bind type are checked apart because they can disagree: class 95 with
        // "anything" answers kBoundFloatValue yet leaves the curve kGenericUnbound. A float answer
        // alone therefore does not prove that there is a target to write to.
        EXPECT_EQ(c.expectedResult, Bind(c.classID, c.attribute, bound));
        EXPECT_EQ(c.expectedType, bound.bindType);
    }
    // The active flag of the animated root itself is not animatable.
    GenericBoundCurve bound;
    EXPECT_EQ(kBoundNotBound, Bind(ClassID(GameObject), "m_IsActive", bound, m_Root));
    // The numbers themselves are what callers store and compare: 100001 a boolean, 100002 a float,
    // -1 nothing bound.
    GenericBoundCurve active, speed;
    EXPECT_EQ(100001, Bind(ClassID(GameObject), "m_IsActive", active));
    EXPECT_EQ(7, active.bindType);
    EXPECT_EQ(100002, Bind(BindingTestComponent::kClassID, "m_Speed", speed));
    EXPECT_EQ(-1, Bind(ClassID(GameObject), "m_IsActive", bound, m_Root));
}

TEST_F(GenericBindingLayer, WritesReportAChangeOnceAndBooleansTakeAThreshold)
{
    GenericBoundCurve speed, on, tint, flag;
    ASSERT_EQ(kBoundFloatValue, Bind(BindingTestComponent::kClassID, "m_Speed", speed));
    ASSERT_EQ(kBoundBooleanValue, Bind(BindingTestComponent::kClassID, "m_On", on));
    ASSERT_EQ(kBoundFloatValue, Bind(BindingTestComponent::kClassID, "m_Tint.b", tint));
    ASSERT_EQ(kBoundBooleanValue, Bind(BindingTestComponent::kClassID, "m_Flag", flag));
    EXPECT_TRUE(speed.SetFloatValue(2.5F));
    // Writing the value already stored is not a change.
    EXPECT_FALSE(speed.SetFloatValue(2.5F));
    EXPECT_EQ(2.5F, m_Component->m_Speed);
    EXPECT_EQ(2.5F, speed.GetFloatValue());
    m_Component->m_Speed = std::numeric_limits<float>::quiet_NaN();
    // NaN compares unequal to every number, so replacing it counts as a change.
    EXPECT_TRUE(speed.SetFloatValue(2.5F));
    EXPECT_TRUE(tint.SetFloatValue(0.75F));
    EXPECT_EQ(0.75F, m_Component->m_Tint.b);

    // Only a magnitude above 0.001 stores true: the sign is ignored (-0.002 gives true) and the
    // limit itself is excluded (-0.001 gives false). The order matters too: m_On starts false, so
    // the first row reports no change and each of the other four flips the value.
    struct Case
    {
        float written;
        bool stored;
    } cases[] = {{0.0005F, false}, {-0.002F, true}, {0.0F, false}, {1.0F, true}, {-0.001F, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        // Must be read before the write, as the expected return value is whether the stored
        // boolean flips.
        const bool before = m_Component->m_On;
        EXPECT_EQ(before != c.stored, on.SetFloatValue(c.written));
        EXPECT_EQ(c.stored, m_Component->m_On);
        EXPECT_EQ(c.stored ? 1.0F : 0.0F, on.GetFloatValue());
        flag.SetFloatValue(c.written);
        // The integer field receives exactly 1 or 0, not the written float converted: -0.002
        // stores 1.
        EXPECT_EQ(c.stored ? 1 : 0, m_Component->m_Flag);
    }
}

TEST_F(GenericBindingLayer, TheActiveFlagOfAChildFollowsItsCurveAndReportsNoChange)
{
    GenericBoundCurve active;
    ASSERT_EQ(kBoundBooleanValue, Bind(ClassID(GameObject), "m_IsActive", active));
    // The target is the game object itself, not one of its components.
    EXPECT_EQ(m_Hand, active.targetObject);
    EXPECT_EQ(1.0F, active.GetFloatValue());
    // False although the flag does flip, as the next check shows; callers cannot use the return
    // value to detect activation changes.
    EXPECT_FALSE(active.SetFloatValue(0.0F));
    EXPECT_FALSE(m_Hand->IsSelfActive());
    EXPECT_EQ(0.0F, active.GetFloatValue());
    active.SetFloatValue(1.0F);
    EXPECT_TRUE(m_Hand->IsSelfActive());
}

// A custom binding that records what the layer hands it.
class RecordingBinding : public IAnimationBinding
{
public:
    // Echoes the word stored at bind time, which shows that the layer carries it from BindTarget
    // to later reads.
    float ReadFloat(const BoundGenericCurve& bound) const override { return float(bound.valueWord); }
    void WriteFloat(const BoundGenericCurve& bound, float value) const override
    {
        // Adding the stored word makes one number prove both the value and the record arrived: 1
        // written with word 77 gives 78.
        written = value + float(bound.valueWord);
    }
    void WriteObjectReference(const BoundGenericCurve&, SInt32 instanceID) const override { reference = instanceID; }
    SInt32 ReadObjectReference(const BoundGenericCurve&) const override { return reference; }
    // Accepts by the seven-character prefix and replaces the attribute with 77, so a test can tell
    // this result from a text hash. On refusal the binding is left untouched.
    bool MatchAttribute(const char* attribute, bool, GenericBinding& binding) const override
    {
        if (std::strncmp(attribute, "custom.", 7) != 0)
            return false;
        binding.attribute = 77;
        return true;
    }
    int BindTarget(Object&, const GenericBinding& binding, BoundGenericCurve& bound) const override
    {
        bound.valueWord = SInt32(binding.attribute);
        return kBoundFloatValue;
    }

    // Mutable because the interface's write methods are const.
    mutable float written = 0.0F;
    mutable SInt32 reference = 0;
};

TEST_F(GenericBindingLayer, CustomTypesGoToTheirRegisteredBindingForDerivedClassesOnly)
{
    // The cache keeps a plain pointer to the binding, so the binding has to outlive it.
    static RecordingBinding s_Recording;
    // A separate cache keeps this registration out of the shared one that the other tests use.
    GenericAnimationBindingCache cache;
    cache.RegisterIAnimationBinding(ClassID(Behaviour), 20, &s_Recording);
    cache.RegisterIAnimationBinding(ClassID(Behaviour), 26, &s_Recording);
    // Type 26 was refused: the table has 26 slots, 0 to 25, so only type 20 is counted.
    EXPECT_EQ(1, cache.GetRegistrationCount());

    GenericBinding binding;
    cache.CreateGenericBinding("Arm/Hand", BindingTestComponent::kClassID, 0, "custom.x", false, binding);
    EXPECT_EQ(20, binding.customType);
    EXPECT_EQ(77U, binding.attribute);
    EXPECT_EQ(HashBindingText("Arm/Hand"), binding.path);
    GenericBoundCurve bound;
    ASSERT_EQ(kBoundFloatValue, cache.BindGeneric(binding, *m_Hand->QueryTransform(), bound));
    EXPECT_EQ(20, bound.bindType);
    EXPECT_EQ(m_Component, bound.targetObject);
    EXPECT_EQ(77.0F, bound.GetFloatValue());
    EXPECT_FALSE(bound.SetFloatValue(1.0F));
    EXPECT_EQ(78.0F, s_Recording.written);
    EXPECT_FALSE(bound.SetPPtrValue(5));
    EXPECT_EQ(5, bound.GetPPtrValue());

    // A class outside the registration's keeps the default type; a type without binding and one
    // past the table do not bind.
    cache.CreateGenericBinding("", ClassID(Transform), 0, "custom.x", false, binding);
    // The same binding object held 20 before, so creating a binding also resets the custom type
    // when no registration matches.
    EXPECT_EQ(0, binding.customType);
    // 21 is a valid slot with nothing registered; 26 is the first index past the table and must be
    // rejected before any lookup.
    for (UInt8 type : {UInt8(21), UInt8(26)})
    {
        binding.customType = type;
        GenericBoundCurve unbound;
        EXPECT_EQ(kBoundNotBound, cache.BindGeneric(binding, *m_Hand->QueryTransform(), unbound));
        EXPECT_EQ(kGenericUnbound, unbound.bindType);
    }
}

TEST_F(GenericBindingLayer, AnimatorCurvesNamingAHumanoidChannelBecomeChannelBindings)
{
    GenericBinding binding;
    GetGenericAnimationBindingCache()->CreateGenericBinding("", 95, 0, "RootQ.w", false, binding);
    EXPECT_EQ(kGenericHumanoidChannel, binding.customType);
    // A channel binding carries a channel number in the attribute, not the hash of its text.
    EXPECT_EQ(13U, binding.attribute);
    GetGenericAnimationBindingCache()->CreateGenericBinding("", 95, 0, "Speed", false, binding);
    // The class alone does not select the channel type: a name that is no channel falls back to
    // type 0 and the ordinary hash.
    EXPECT_EQ(0, binding.customType);
    EXPECT_EQ(HashBindingText("Speed"), binding.attribute);
}
} // namespace GenericAnimationBindingTests
