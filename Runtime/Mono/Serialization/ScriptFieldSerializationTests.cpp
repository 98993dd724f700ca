/*
 * Checks script field serialization end to end with script classes declared here in C++ and
 * registered with KESTRO_CLASS. The tests fill an instance, write it to bytes or describe it as a
 * type tree, and then compare the result with known bytes, known nodes or a second instance read
 * from the data. The fixture supplies the script runtime and the objects. Command lists are cached
 * per class and built at the first cached transfer, so errors logged while building them must be
 * expected before that transfer, once for each time they are logged.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Mono/Serialization/TransferScriptFields.h"

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/Thread.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldAccess.h"
#include "Runtime/Mono/Serialization/ScriptFieldBuild.h"
#include "Runtime/Mono/Testing/ScriptFieldTestSupport.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Serialize/ConversionRegistries.h"
#include "Runtime/Objects/Serialize/TypeTreeBuilder.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace ScriptFieldSerializationTests
{
using namespace ScriptFieldTest;
using Kestro::ArrayRef;
using Kestro::ListRef;
using Kestro::String;

// A 32-bit enum. Angry does not fit in 16 bits: cut to them, 70000 would come back as 4464.
enum class Mood : std::int32_t
{
    Calm = 1,
    Angry = 70000,
};
// An 8-bit enum, which is written as its value just as the 32-bit one is. The 16-bit enums below
// are the ones that log an error.
enum class Tiny : std::uint8_t
{
    Small = 3,
};
// A 16-bit enum without the serializable flag: its field is reported and gets no bytes at all.
enum class Wide : std::int16_t
{
    Far = 2,
};
// Serializable: written as a nested value (its one instance field), after the error.
enum class Flagged : std::int16_t
{
    Up = 7,
};

// A serializable class and struct nested in script components.
struct Inner : Kestro::Object
{
    std::int32_t m_Value;
    String* m_Label;
    // Registered as the script constructor below, so a constructed Inner starts at -1 where plain
    // zeroed memory would hold 0.
    void Ctor() { m_Value = -1; }
};
// A value type, so it lies inside its holder and its fields have offsets there. The type tree test
// counts on id lying 4 bytes after the start.
struct Point
{
    float x;
    std::int32_t id;
};

// A script component with a field of every kind.
struct Everything : OrvexEngine::MonoBehaviour
{
    bool m_Bool;
    std::uint8_t m_Byte;
    char16_t m_Char;
    std::uint16_t m_UShort;
    std::int8_t m_SByte;
    std::int16_t m_Short;
    std::int32_t m_Int;
    std::uint32_t m_UInt;
    std::int64_t m_Long;
    std::uint64_t m_ULong;
    float m_Float;
    double m_Double;
    String* m_String;
    // From here to m_Color the fields must stay plain floats without gaps: Describe walks them
    // with one pointer, 3 + 2 + 4 + 4 + 4 + 16 + 6 + 4 = 43 values.
    OrvexEngine::Vector3 m_Vector3;
    OrvexEngine::Vector2 m_Vector2;
    OrvexEngine::Vector4 m_Vector4;
    OrvexEngine::Rect m_Rect;
    OrvexEngine::Quaternion m_Rotation;
    OrvexEngine::Matrix4x4 m_Matrix;
    OrvexEngine::Bounds m_Bounds;
    OrvexEngine::Color m_Color;
    OrvexEngine::Color32 m_Color32;
    OrvexEngine::LayerMask m_Mask;
    Mood m_Mood;
    Tiny m_Tiny;
    OrvexEngine::AnimationCurve* m_Curve;
    OrvexEngine::Gradient* m_Gradient;
    OrvexEngine::RectOffset* m_Offset;
    OrvexEngine::Transform* m_Target;
    Inner* m_Inner;
    Point m_Point;
    ArrayRef<bool> m_Flags;
    ArrayRef<std::int16_t> m_Shorts;
    ListRef<float> m_Floats;
    ArrayRef<String*> m_Names;
    ArrayRef<OrvexEngine::Vector3> m_Path;
    ArrayRef<OrvexEngine::Matrix4x4> m_Matrices;
    ArrayRef<OrvexEngine::Color32> m_Colors;
    ArrayRef<OrvexEngine::Transform*> m_Targets;
    ListRef<Inner*> m_Inners;
    ArrayRef<Point> m_Points;
    ArrayRef<OrvexEngine::RectOffset*> m_Offsets;
};

// The enums and the struct Point are registered with void as their base, while the script classes
// name a real one.
KESTRO_CLASS(Mood, void, MonoTest::kTestImage, "FieldTests", "Mood")
{
    c.Value("Calm", Mood::Calm);
    c.Value("Angry", Mood::Angry);
}
KESTRO_CLASS(Tiny, void, MonoTest::kTestImage, "FieldTests", "Tiny")
{
    c.Value("Small", Tiny::Small);
}
KESTRO_CLASS(Wide, void, MonoTest::kTestImage, "FieldTests", "Wide")
{
    c.Value("Far", Wide::Far);
}
// The serializable flag is the only thing in the registration that sets this enum apart from Wide,
// and it is what gets its value written after the error.
KESTRO_CLASS(Flagged, void, MonoTest::kTestImage, "FieldTests", "Flagged")
{
    c.Flags(Kestro::kClassSerializable);
    c.Value("Up", Flagged::Up);
}
KESTRO_CLASS(Inner, Kestro::Object, MonoTest::kTestImage, "FieldTests", "Inner")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Value", &Inner::m_Value);
    c.Field("m_Label", &Inner::m_Label);
    c.Constructor<&Inner::Ctor>();
}
KESTRO_CLASS(Point, void, MonoTest::kTestImage, "FieldTests", "Point")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("x", &Point::x);
    c.Field("id", &Point::id);
}
KESTRO_CLASS(Everything, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", "Everything")
{
// The script name is made from the member's name, so the two cannot differ. The list keeps the
// order of the struct's members.
#define ORVEX_FIELD(name) c.Field(#name, &Everything::name)
    ORVEX_FIELD(m_Bool);
    ORVEX_FIELD(m_Byte);
    ORVEX_FIELD(m_Char);
    ORVEX_FIELD(m_UShort);
    ORVEX_FIELD(m_SByte);
    ORVEX_FIELD(m_Short);
    ORVEX_FIELD(m_Int);
    ORVEX_FIELD(m_UInt);
    ORVEX_FIELD(m_Long);
    ORVEX_FIELD(m_ULong);
    ORVEX_FIELD(m_Float);
    ORVEX_FIELD(m_Double);
    ORVEX_FIELD(m_String);
    ORVEX_FIELD(m_Vector3);
    ORVEX_FIELD(m_Vector2);
    ORVEX_FIELD(m_Vector4);
    ORVEX_FIELD(m_Rect);
    ORVEX_FIELD(m_Rotation);
    ORVEX_FIELD(m_Matrix);
    ORVEX_FIELD(m_Bounds);
    ORVEX_FIELD(m_Color);
    ORVEX_FIELD(m_Color32);
    ORVEX_FIELD(m_Mask);
    ORVEX_FIELD(m_Mood);
    ORVEX_FIELD(m_Tiny);
    ORVEX_FIELD(m_Curve);
    ORVEX_FIELD(m_Gradient);
    ORVEX_FIELD(m_Offset);
    ORVEX_FIELD(m_Target);
    ORVEX_FIELD(m_Inner);
    ORVEX_FIELD(m_Point);
    ORVEX_FIELD(m_Flags);
    ORVEX_FIELD(m_Shorts);
    ORVEX_FIELD(m_Floats);
    ORVEX_FIELD(m_Names);
    ORVEX_FIELD(m_Path);
    ORVEX_FIELD(m_Matrices);
    ORVEX_FIELD(m_Colors);
    ORVEX_FIELD(m_Targets);
    ORVEX_FIELD(m_Inners);
    ORVEX_FIELD(m_Points);
    ORVEX_FIELD(m_Offsets);
#undef ORVEX_FIELD
}

// Builds a wrapper through its script constructor and then assigns over the native value it holds.
// The constructor must already have made that value, since the pointer is used without a check.
template<typename Wrapper, typename Native>
Wrapper* NewWrapper(const Native& value)
{
    auto* wrapper = static_cast<Wrapper*>(NewConstructedScriptObject(Kestro::ClassOf<Wrapper*>()));
    *static_cast<Native*>(wrapper->m_NativeRecord.m_Value) = value;
    return wrapper;
}

// Callers name the native type and the wrapper type is deduced. The wrapper must not be null and
// must hold a native value of exactly that type, because the stored pointer is untyped.
template<typename Native, typename Wrapper>
const Native& NativeOf(const Wrapper* wrapper)
{
    return *static_cast<const Native*>(wrapper->m_NativeRecord.m_Value);
}

// Values of every kind, with both references pointing at the transform.
void Fill(Everything& e, OrvexEngine::Transform* target)
{
    e.m_Bool = true;
    // The integers are picked so that a wrong sign or width shows: 200 read as a signed byte is
    // -56, and 60000 read as a signed short is -5536.
    e.m_Byte = 200;
    e.m_Char = u'\u00e9';
    e.m_UShort = 60000;
    e.m_SByte = -100;
    e.m_Short = -30000;
    e.m_Int = -123456789;
    // Above the signed 32-bit range; read as an int it would be -294967296.
    e.m_UInt = 4000000000u;
    // The low 32 bits of this value are all zero, so a read of half the width would give 0. The
    // unsigned one below would print as -6 if it were taken as signed.
    e.m_Long = -(std::int64_t(1) << 40);
    e.m_ULong = ~std::uint64_t(0) - 5;
    e.m_Float = 1.5F;
    // Far outside the range of a float, so a detour through single precision could not bring it
    // back.
    e.m_Double = -2.25e100;
    // The accented letter takes two bytes in UTF-8 and one unit in a script string, so the text is
    // 6 bytes for 5 characters and must be converted both ways.
    e.m_String = Text("h\xc3\xa9llo");
    e.m_Vector3 = {1, 2, 3};
    e.m_Vector2 = {4, 5};
    e.m_Vector4 = {6, 7, 8, 9};
    e.m_Rect = {10, 11, 12, 13};
    e.m_Rotation = {0.5F, 0.5F, 0.5F, 0.5F};
    // Fills the matrix in memory order from m00 on, each place with its own number, so a
    // transposed or shifted matrix cannot look equal.
    float* matrix = &e.m_Matrix.m00;
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i + 1);
    e.m_Bounds = {{1, 1, 1}, {2, 3, 4}};
    e.m_Color = {0.25F, 0.5F, 0.75F, 1};
    e.m_Color32 = {0x11, 0x22, 0x33, 0x44};
    e.m_Mask.m_Mask = 0x00FF00F0;
    e.m_Mood = Mood::Angry;
    e.m_Tiny = Tiny::Small;
    // Two keys, because Describe prints the time and value of the second one.
    AnimationCurve curve;
    curve.GetKeys().push_back(AnimationCurve::Keyframe(0.0F, 1.0F));
    curve.GetKeys().push_back(AnimationCurve::Keyframe(2.0F, 3.0F));
    e.m_Curve = NewWrapper<OrvexEngine::AnimationCurve>(curve);
    Gradient gradient;
    // Describe looks only at the red of this key and the number of colour keys. The rest of the
    // gradient is covered by comparing the rewritten bytes.
    gradient.m_Keys[0] = ColorRGBA32(9, 8, 7, 6);
    gradient.m_NumColorKeys = 3;
    e.m_Gradient = NewWrapper<OrvexEngine::Gradient>(gradient);
    e.m_Offset = NewWrapper<OrvexEngine::RectOffset>(RectOffset{1, 2, 3, 4});
    e.m_Target = target;
    e.m_Inner = static_cast<Inner*>(NewConstructedScriptObject(Kestro::ClassOf<Inner*>()));
    e.m_Inner->m_Value = 77;
    e.m_Inner->m_Label = Text("inner");
    e.m_Point = {3.5F, 12};
    // Three one-byte elements, so the data needs one byte of padding before the next field; a
    // reader that missed it would misread all that follows.
    e.m_Flags = ArrayRef<bool>::New(3);
    e.m_Flags.SetAt(1, true);
    e.m_Shorts = ArrayRef<std::int16_t>::New(2);
    e.m_Shorts.SetAt(0, -7);
    e.m_Shorts.SetAt(1, 300);
    // Room for 8 but only 2 added, so a writer that took the capacity for the size would show.
    e.m_Floats = ListRef<float>::New(8);
    e.m_Floats.Add(0.5F);
    e.m_Floats.Add(-1.0F);
    e.m_Names = ArrayRef<String*>::New(3);
    e.m_Names.SetAt(0, Text("a"));
    // An empty string between two others checks that a length of 0 moves the reader on by no more
    // than the length itself.
    e.m_Names.SetAt(1, Text(""));
    e.m_Names.SetAt(2, Text("ccc"));
    e.m_Path = ArrayRef<OrvexEngine::Vector3>::New(2);
    e.m_Path.SetAt(1, OrvexEngine::Vector3{7, 8, 9});
    e.m_Matrices = ArrayRef<OrvexEngine::Matrix4x4>::New(1);
    e.m_Matrices.Data()[0] = e.m_Matrix;
    e.m_Colors = ArrayRef<OrvexEngine::Color32>::New(1);
    e.m_Colors.SetAt(0, OrvexEngine::Color32{1, 2, 3, 4});
    // Element 0 stays null, so the array holds a null reference beside a real one.
    e.m_Targets = ArrayRef<OrvexEngine::Transform*>::New(2);
    e.m_Targets.SetAt(1, target);
    e.m_Inners = ListRef<Inner*>::New();
    // The same object as m_Inner. Nested classes are written by value, so it is in the data twice,
    // and Describe compares the values and not whether the object is still shared.
    e.m_Inners.Add(e.m_Inner);
    e.m_Points = ArrayRef<Point>::New(2);
    e.m_Points.SetAt(1, Point{-1, 2});
    e.m_Offsets = ArrayRef<OrvexEngine::RectOffset*>::New(1);
    e.m_Offsets.SetAt(0, NewWrapper<OrvexEngine::RectOffset>(RectOffset{5, 6, 7, 8}));
}

// Every field of two instances, as text: equal text, equal values.
std::string Describe(const Everything& e)
{
    // A null wrapper or nested object adds no line, so it differs from one that is present. A null
    // array and an empty one both print nothing and look the same here.
    std::string text;
    auto add = [&](const std::string& part) { text += part + "\n"; };
    add(FormatString("%d %u %u %u %d %d %d %u %lld %llu %g %g", int(e.m_Bool), e.m_Byte, unsigned(e.m_Char), e.m_UShort,
                     e.m_SByte, e.m_Short, e.m_Int, e.m_UInt, (long long)e.m_Long, (unsigned long long)e.m_ULong,
                     e.m_Float, e.m_Double));
    add(TextOf(e.m_String));
    const float* floats = &e.m_Vector3.x;
    std::string values;
    // Vector3 to Color: contiguous floats in declaration order.
    const float* end = &e.m_Color.a + 1;
    // Compares the math fields as one run of floats. A field of another type placed among them
    // would be printed as if it were floats.
    for (const float* f = floats; f < end; ++f)
        values += FormatString("%g ", *f);
    add(values);
    add(FormatString("%02x%02x%02x%02x %x %d %d", e.m_Color32.r, e.m_Color32.g, e.m_Color32.b, e.m_Color32.a,
                     e.m_Mask.m_Mask, int(e.m_Mood), int(e.m_Tiny)));
    if (e.m_Curve != nullptr)
    {
        const AnimationCurve& curve = NativeOf<AnimationCurve>(e.m_Curve);
        // A curve with fewer than two keys prints -1 for the time and the value, so the second key
        // is not read when it does not exist.
        add(FormatString("curve %d %g %g", curve.GetKeyCount(), curve.GetKeyCount() > 1 ? curve.GetKey(1).time : -1.0F,
                         curve.GetKeyCount() > 1 ? curve.GetKey(1).value : -1.0F));
    }
    if (e.m_Gradient != nullptr)
    {
        const Gradient& gradient = NativeOf<Gradient>(e.m_Gradient);
        add(FormatString("gradient %d %d", gradient.m_Keys[0].r, gradient.m_NumColorKeys));
    }
    if (e.m_Offset != nullptr)
    {
        const RectOffset& offset = NativeOf<RectOffset>(e.m_Offset);
        add(FormatString("offset %d %d %d %d", offset.left, offset.right, offset.top, offset.bottom));
    }
    // References are compared by the instance ID of the engine object they lead to, so the text
    // does not depend on addresses.
    add(FormatString("target %d", ScriptingObjectGetInstanceID(e.m_Target)));
    if (e.m_Inner != nullptr)
        add(FormatString("inner %d ", e.m_Inner->m_Value) + TextOf(e.m_Inner->m_Label));
    add(FormatString("point %g %d", e.m_Point.x, e.m_Point.id));
    std::string arrays;
    // Testing the array first keeps Length from being called on a null one. The bars between the
    // arrays stop elements of one from passing for elements of the next.
    for (std::int32_t i = 0; e.m_Flags && i < e.m_Flags.Length(); ++i)
        arrays += FormatString("%d,", int(e.m_Flags.GetAt(i)));
    arrays += "|";
    for (std::int32_t i = 0; e.m_Shorts && i < e.m_Shorts.Length(); ++i)
        arrays += FormatString("%d,", e.m_Shorts.GetAt(i));
    arrays += "|";
    for (std::int32_t i = 0; e.m_Floats && i < e.m_Floats.Count(); ++i)
        arrays += FormatString("%g,", e.m_Floats.GetAt(i));
    arrays += "|";
    for (std::int32_t i = 0; e.m_Names && i < e.m_Names.Length(); ++i)
        arrays += TextOf(e.m_Names.GetAt(i)) + ",";
    arrays += "|";
    for (std::int32_t i = 0; e.m_Path && i < e.m_Path.Length(); ++i)
        arrays += FormatString("%g %g %g,", e.m_Path.GetAt(i).x, e.m_Path.GetAt(i).y, e.m_Path.GetAt(i).z);
    arrays += "|";
    // Two mirrored elements are enough to tell a matrix from its transpose.
    for (std::int32_t i = 0; e.m_Matrices && i < e.m_Matrices.Length(); ++i)
        arrays += FormatString("%g %g,", e.m_Matrices.GetAt(i).m10, e.m_Matrices.GetAt(i).m01);
    arrays += "|";
    for (std::int32_t i = 0; e.m_Colors && i < e.m_Colors.Length(); ++i)
        arrays += FormatString("%d%d%d%d,", e.m_Colors.GetAt(i).r, e.m_Colors.GetAt(i).g, e.m_Colors.GetAt(i).b,
                               e.m_Colors.GetAt(i).a);
    arrays += "|";
    for (std::int32_t i = 0; e.m_Targets && i < e.m_Targets.Length(); ++i)
        arrays += FormatString("%d,", ScriptingObjectGetInstanceID(e.m_Targets.GetAt(i)));
    arrays += "|";
    // The elements are followed without a check, so a list given to Describe must hold no null.
    for (std::int32_t i = 0; e.m_Inners && i < e.m_Inners.Count(); ++i)
        arrays += FormatString("%d,", e.m_Inners.GetAt(i)->m_Value);
    arrays += "|";
    for (std::int32_t i = 0; e.m_Points && i < e.m_Points.Length(); ++i)
        arrays += FormatString("%g %d,", e.m_Points.GetAt(i).x, e.m_Points.GetAt(i).id);
    arrays += "|";
    for (std::int32_t i = 0; e.m_Offsets && i < e.m_Offsets.Length(); ++i)
        arrays += FormatString("%d,", NativeOf<RectOffset>(e.m_Offsets.GetAt(i)).bottom);
    add(arrays);
    return text;
}

// The tests share no objects: each gets a new fixture with its own manager and object list.
class ScriptFields : public ::testing::Test
{
protected:
    // Declared first and so destroyed last: the objects go while the script runtime they belong to
    // is still there.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll", MonoTest::kTestImage};
    ObjectsOfTest m_Objects;
};

// One instance is written once, and that data is read back in four ways into four fresh instances.
// Each must have the same values and must produce the same bytes when it is written again.
TEST_F(ScriptFields, WrittenOnceAndReadBackEveryWayGiveTheSameValues)
{
    LogCapture log;
    Object* transform = m_Objects.New(ClassID(Transform));
    // The bridge supplies the script wrapper of the engine object, which is what a script field of
    // type Transform holds.
    auto* target = static_cast<OrvexEngine::Transform*>(GetIScriptingObjectBridge()->GetScriptingWrapper(transform));
    MonoBehaviour* source = m_Objects.NewBehaviour(Kestro::ClassOf<Everything*>());
    Fill(InstanceOf<Everything>(*source), target);
    const std::string expected = Describe(InstanceOf<Everything>(*source));

    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*source, data, 0);
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*source, tree, 0);
    // The big-endian data is made from the native data by swapping along the type tree. The
    // returned size must equal the data's, which shows that the tree accounts for every byte the
    // writer made.
    dynamic_array<UInt8> swapped(data);
    EXPECT_EQ(data.size(), SwapAlongTree(tree.Root(), swapped, 0));

    // The readers all take the same four arguments and each uses those it needs. Lambdas without
    // captures turn into plain function pointers, so the ways fit in one table.
    struct Way
    {
        const char* name;
        void (*read)(Object&, const dynamic_array<UInt8>&, const dynamic_array<UInt8>&, const TypeTree&);
    };
    const Way ways[] = {
        {"native", [](Object& o, const dynamic_array<UInt8>& d, const dynamic_array<UInt8>&,
                      const TypeTree&) { ReadObjectFromVector(o, d, 0); }},
        {"byte-swapped", [](Object& o, const dynamic_array<UInt8>&, const dynamic_array<UInt8>& s,
                            const TypeTree&) { ReadObjectSwapped(o, s); }},
        {"converting", [](Object& o, const dynamic_array<UInt8>& d, const dynamic_array<UInt8>&,
                          const TypeTree& t) { ReadObjectConverting(o, t, d); }},
        {"converting, big-endian", [](Object& o, const dynamic_array<UInt8>&, const dynamic_array<UInt8>& s,
                                      const TypeTree& t) { ReadObjectConverting(o, t, s, kSwapEndianess); }},
    };
    for (const Way& way : ways)
    {
        // A new instance for each way, so that a reader that skips a field cannot pass on what the
        // previous one left there.
        MonoBehaviour* copy = m_Objects.NewBehaviour(Kestro::ClassOf<Everything*>());
        way.read(*copy, data, swapped, tree);
        EXPECT_EQ(expected, Describe(InstanceOf<Everything>(*copy))) << way.name;
        dynamic_array<UInt8> rewritten(kMemTempAlloc);
        // Catches what Describe leaves out, such as the remaining gradient keys. The sizes are
        // compared first because std::equal would otherwise run past the end of a shorter result.
        WriteObjectToVector(*copy, rewritten, 0);
        EXPECT_TRUE(rewritten.size() == data.size() && std::equal(data.begin(), data.end(), rewritten.begin()))
            << way.name << " reads what the writer wrote, byte for byte";
    }
}

// The script class as it was declared when data was written, and as it is declared now.
struct Before : OrvexEngine::MonoBehaviour
{
    std::int32_t m_Converted;
    std::int32_t m_BecameArray;
    std::int32_t m_BecameString;
    OrvexEngine::Vector2 m_Grew;
    ArrayRef<float> m_FloatsToInts;
    std::int32_t m_Kept;
    ArrayRef<std::int32_t> m_ArrayToInt;
    std::int64_t m_Narrowed;
    std::int32_t m_Original;
    std::int32_t m_Dropped;
};
// Most names match those in Before but have another type, so each pair shows one conversion rule.
// m_New has no stored counterpart, and m_Renamed and m_Unregistered stand for stored fields with
// other names.
struct After : OrvexEngine::MonoBehaviour
{
    float m_Converted;
    ArrayRef<std::int32_t> m_BecameArray;
    String* m_BecameString;
    OrvexEngine::Vector3 m_Grew;
    ArrayRef<std::int32_t> m_FloatsToInts;
    std::int32_t m_Kept;
    std::int32_t m_ArrayToInt;
    std::int32_t m_Narrowed;
    std::int32_t m_New;
    std::int32_t m_Renamed;
    std::int32_t m_Unregistered;
};
KESTRO_CLASS(Before, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", "Before")
{
    c.Field("m_Converted", &Before::m_Converted);
    c.Field("m_BecameArray", &Before::m_BecameArray);
    c.Field("m_BecameString", &Before::m_BecameString);
    c.Field("m_Grew", &Before::m_Grew);
    c.Field("m_FloatsToInts", &Before::m_FloatsToInts);
    c.Field("m_Kept", &Before::m_Kept);
    c.Field("m_ArrayToInt", &Before::m_ArrayToInt);
    c.Field("m_Narrowed", &Before::m_Narrowed);
    c.Field("m_Original", &Before::m_Original);
    c.Field("m_Dropped", &Before::m_Dropped);
}
KESTRO_CLASS(After, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", "After")
{
    c.Field("m_Converted", &After::m_Converted);
    c.Field("m_BecameArray", &After::m_BecameArray);
    c.Field("m_BecameString", &After::m_BecameString);
    c.Field("m_Grew", &After::m_Grew);
    c.Field("m_FloatsToInts", &After::m_FloatsToInts);
    c.Field("m_Kept", &After::m_Kept);
    c.Field("m_ArrayToInt", &After::m_ArrayToInt);
    c.Field("m_Narrowed", &After::m_Narrowed);
    c.Field("m_New", &After::m_New);
    c.Field("m_Renamed", &After::m_Renamed);
    c.Field("m_Unregistered", &After::m_Unregistered);
}

TEST_F(ScriptFields, ConvertingReadAfterDeclarationsChangedConvertsKeepsOrEmptiesEachField)
{
    LogCapture log;
    MonoBehaviour* written = m_Objects.NewBehaviour(Kestro::ClassOf<Before*>());
    Before& before = InstanceOf<Before>(*written);
    before.m_Converted = 7;
    before.m_BecameArray = 5;
    before.m_BecameString = 9;
    before.m_Grew = {1, 2};
    before.m_FloatsToInts = ArrayRef<float>::New(3);
    // A fraction, so the expected 0 cannot be a conversion of it: 2.5 cut to an int would be 2.
    before.m_FloatsToInts.SetAt(0, 2.5F);
    before.m_Kept = 42;
    before.m_ArrayToInt = ArrayRef<std::int32_t>::New(1);
    before.m_Narrowed = 3;
    before.m_Original = 21;
    before.m_Dropped = 22;
    // Renames are looked up under the script class's name.
    RegisterFieldRename("After", "m_Original", "m_Renamed");
    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*written, data, 0);
    // The tree describes the data as Before wrote it. The converting read finds After's fields in
    // it by name.
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*written, tree, 0);

    MonoBehaviour* read = m_Objects.NewBehaviour(Kestro::ClassOf<After*>());
    After& after = InstanceOf<After>(*read);
    // The fields are preset to values found neither in the data nor in fresh memory, which tells
    // "kept" apart from "read" and from "cleared".
    after.m_BecameString = Text("before the read");
    after.m_Grew = {0, 0, 9};
    after.m_ArrayToInt = 11;
    after.m_Narrowed = -4;
    after.m_New = 13;
    ReadObjectConverting(*read, tree, data);

    EXPECT_EQ(7.0F, after.m_Converted) << "int stored, float declared: converted";
    // Stops the test when the array is null, because its length is asked for next.
    ASSERT_TRUE(bool(after.m_BecameArray)) << "int stored, int[] declared";
    EXPECT_EQ(0, after.m_BecameArray.Length()) << "int stored, int[] declared: an empty array";
    EXPECT_EQ("", TextOf(after.m_BecameString)) << "int stored, string declared";
    EXPECT_EQ(1.0F, after.m_Grew.x);
    EXPECT_EQ(2.0F, after.m_Grew.y);
    EXPECT_EQ(9.0F, after.m_Grew.z) << "Vector2 stored, Vector3 declared: z keeps its value";
    ASSERT_TRUE(bool(after.m_FloatsToInts));
    EXPECT_EQ(3, after.m_FloatsToInts.Length()) << "float[] stored, int[] declared: the stored length";
    EXPECT_EQ(0, after.m_FloatsToInts.GetAt(0)) << "with elements at 0";
    EXPECT_EQ(42, after.m_Kept);
    EXPECT_EQ(11, after.m_ArrayToInt) << "int[] stored, int declared: keeps its value";
    // The stored 3 would fit in an int and is still not converted: the choice goes by the types,
    // not by the value.
    EXPECT_EQ(-4, after.m_Narrowed) << "SInt64 stored, int declared: keeps its value";
    EXPECT_EQ(13, after.m_New) << "a field the data lacks keeps its value";
    EXPECT_EQ(21, after.m_Renamed) << "found under its former name";
    // The field was never preset, so 0 means untouched; the stored 22 must not turn up in it.
    EXPECT_EQ(0, after.m_Unregistered) << "stored as m_Dropped, whose rename was never registered";
}

// The field rules: which fields are written, in which order.
struct RuleBase : OrvexEngine::MonoBehaviour
{
    std::int32_t m_BaseField;
};
// A class with a field of its own type. Following m_Next would never end, so the field rules leave
// it out and write m_Value alone.
struct Node : Kestro::Object
{
    Node* m_Next;
    std::int32_t m_Value;
};
// Each field stands for one rule that the test below checks, and the inherited one shows that base
// class fields come first.
struct Rules : RuleBase
{
    std::int32_t m_Public;
    std::int32_t m_Private;
    std::int32_t m_Marked;
    std::int32_t m_ReadOnly;
    std::int32_t m_NotSerialized;
    std::int32_t m_Dotted;
    Kestro::DelegateRef<void()> m_Callback;
    Node* m_Node;
    Rules* m_Other;
    static std::int32_t s_Static;
};
// Registration takes the address of the static member, so it needs this definition outside the
// class.
std::int32_t Rules::s_Static;
struct PrivateOnes : OrvexEngine::MonoBehaviour
{
    std::int32_t m_Hidden;
    std::int32_t m_Constant;
};
KESTRO_CLASS(RuleBase, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", "RuleBase")
{
    c.Field("m_BaseField", &RuleBase::m_BaseField);
}
KESTRO_CLASS(Node, Kestro::Object, MonoTest::kTestImage, "FieldTests", "Node")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Next", &Node::m_Next);
    c.Field("m_Value", &Node::m_Value);
}
KESTRO_CLASS(Rules, RuleBase, MonoTest::kTestImage, "FieldTests", "Rules")
{
    c.Field("m_Public", &Rules::m_Public);
    c.Field("m_Private", &Rules::m_Private, Kestro::kFieldPrivate);
    // Private as the field above, but with the SerializeField attribute, which gets it written.
    c.Field("m_Marked", &Rules::m_Marked, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_ReadOnly", &Rules::m_ReadOnly, Kestro::kFieldPublic | Kestro::kFieldInitOnly);
    c.Field("m_NotSerialized", &Rules::m_NotSerialized, Kestro::kFieldPublic | Kestro::kFieldNotSerialized);
    // The script name has a dot, the sign that separates the steps of a FindChild path; such a
    // field is skipped.
    c.Field("a.b", &Rules::m_Dotted);
    c.Field("m_Callback", &Rules::m_Callback);
    c.Field("m_Node", &Rules::m_Node);
    c.Field("m_Other", &Rules::m_Other);
    c.StaticField("s_Static", &Rules::s_Static);
}
KESTRO_CLASS(PrivateOnes, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", "PrivateOnes")
{
    // The attribute on the class lets its private fields be written without one on each field. A
    // read-only field stays out all the same, as m_Constant shows.
    c.Attribute<OrvexEngine::SerializePrivateVariables>();
    c.Field("m_Hidden", &PrivateOnes::m_Hidden, Kestro::kFieldPrivate);
    c.Field("m_Constant", &PrivateOnes::m_Constant, Kestro::kFieldPrivate | Kestro::kFieldInitOnly);
}

TEST_F(ScriptFields, FieldRulesChooseWhichFieldsAreWrittenBaseClassFirst)
{
    LogCapture log;
    struct Case
    {
        ScriptingClassPtr klass;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        // Private without SerializeField, static, read-only, not-serialized, dotted and delegate
        // fields are skipped; the nested class skips its field of its own type; a field of its own
        // type is a reference when the class is an engine object.
        {Kestro::ClassOf<Rules*>(), {"m_BaseField", "m_Public", "m_Marked", "m_Node", "m_Other"}},
        {Kestro::ClassOf<PrivateOnes*>(), {"m_Hidden"}},
    };
    for (const Case& c : cases)
    {
        MonoBehaviour* behaviour = m_Objects.NewBehaviour(c.klass);
        // The type tree is used in place of the bytes because it gives the written fields with
        // their names and in order.
        TypeTree tree(kMemTypeTree);
        GenerateTypeTree(*behaviour, tree, 0);
        EXPECT_EQ(c.fields, ScriptFieldNames(tree)) << ScriptingClassGetName(c.klass);
    }
    MonoBehaviour* rules = m_Objects.NewBehaviour(Kestro::ClassOf<Rules*>());
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*rules, tree, 0);
    TypeTreeIterator node = tree.Root().FindChild("m_Node");
    // The asserts end the test before a missing node is followed.
    ASSERT_FALSE(node.IsNull());
    EXPECT_STREQ("Node", node.GetType());
    ASSERT_FALSE(node.FirstChild().IsNull());
    EXPECT_STREQ("m_Value", node.FirstChild().GetName());
    // With no node after m_Value, it is the only child, so m_Next was left out.
    EXPECT_TRUE(node.FirstChild().Next().IsNull());
    EXPECT_STREQ("PPtr<$Rules>", tree.Root().FindChild("m_Other").GetType());
}

// The binary layout of the values whose form is easy to get wrong.
struct Layout : OrvexEngine::MonoBehaviour
{
    bool m_Flag;
    std::int32_t m_Count;
    ListRef<std::int32_t> m_List;
    String* m_Null;
    OrvexEngine::Object* m_None;
    Wide m_Wide;
    std::int16_t m_Last;
    Flagged m_Flagged;
};
KESTRO_CLASS(Layout, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", "Layout")
{
    c.Field("m_Flag", &Layout::m_Flag);
    c.Field("m_Count", &Layout::m_Count);
    c.Field("m_List", &Layout::m_List);
    c.Field("m_Null", &Layout::m_Null);
    c.Field("m_None", &Layout::m_None);
    c.Field("m_Wide", &Layout::m_Wide);
    c.Field("m_Last", &Layout::m_Last);
    c.Field("m_Flagged", &Layout::m_Flagged);
}

// Writes the script fields without the rest of the behaviour, so the bytes can be compared from
// the first field on. With a null cache the command list is built for this one call and its errors
// are logged once.
dynamic_array<UInt8> WriteScriptFieldsOnly(MonoBehaviour& behaviour)
{
    dynamic_array<UInt8> data(kMemTempAlloc);
    MemoryCacheWriter cache(data);
    BinaryWriteTransfer transfer(0);
    transfer.GetCachedWriter().InitWrite(cache);
    // No cache: a list built for the call.
    TransferScriptFieldsBinaryWrite(transfer, behaviour.GetInstance(), behaviour.GetClass(), nullptr);
    // The writer must be completed before the bytes are handed back; until then the array may lack
    // what it still holds.
    transfer.GetCachedWriter().CompleteWriting();
    return data;
}

TEST_F(ScriptFields, BinaryLayoutPadsSmallValuesWritesListSizesAndNullsAsEmpty)
{
    LogCapture log;
    log.ExpectError("Unsupported enum type 'FieldTests.Wide' used for field 'm_Wide' in class 'Layout'");
    log.ExpectError("Unsupported enum type 'FieldTests.Flagged' used for field 'm_Flagged' in class 'Layout'");
    MonoBehaviour* behaviour = m_Objects.NewBehaviour(Kestro::ClassOf<Layout*>());
    Layout& layout = InstanceOf<Layout>(*behaviour);
    layout.m_Flag = true;
    // Four different bytes make the byte order visible: little-endian data holds 4, 3, 2, 1.
    layout.m_Count = 0x01020304;
    layout.m_List = ListRef<std::int32_t>::New(16);
    layout.m_List.Add(5);
    layout.m_List.Add(6);
    layout.m_Wide = Wide::Far;
    layout.m_Last = -2;
    layout.m_Flagged = Flagged::Up;
    const dynamic_array<UInt8> data = WriteScriptFieldsOnly(*behaviour);
    // 44 bytes in all. The null reference takes 12 of them, 4 for the file ID and 8 for the path
    // ID, so the first 8 zeros of the row after it still belong to it.
    const std::vector<UInt8> expected = {
        1, 0, 0, 0,                               // bool, then 3 bytes of padding
        4, 3, 2, 1,                               // int
        2, 0, 0, 0,                               // the List's size, not its capacity
        5, 0, 0, 0, 6, 0, 0, 0, 0,    0,    0, 0, // a null string: length 0
        0, 0, 0, 0,                               // a null reference: instance ID 0
        0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0, 0, // the unsupported enum has no bytes; short and padding
        7, 0, 0, 0,                               // the serializable one is its value, a short, and padding
    };
    EXPECT_EQ(expected, std::vector<UInt8>(data.begin(), data.end()));

    // Script code is C++: a bool stored as 2 reads back as true, held as 1.
    dynamic_array<UInt8> whole(kMemTempAlloc);
    // The class's five cached lists are built here: each logs the enum errors again.
    for (int list = 0; list < 5; ++list)
    {
        // Five lists with two errors each make ten messages to expect, and they must be announced
        // before the write that builds the lists.
        log.ExpectError("Unsupported enum type 'FieldTests.Wide' used for field 'm_Wide' in class 'Layout'");
        log.ExpectError("Unsupported enum type 'FieldTests.Flagged' used for field 'm_Flagged' in class 'Layout'");
    }
    WriteObjectToVector(*behaviour, whole, 0);
    // The script fields come last in the object, so counting their size back from the end gives
    // the first of them, m_Flag. With 44 bytes of script fields it is the byte 44 before the end.
    whole[whole.size() - data.size()] = 2;
    MonoBehaviour* read = m_Objects.NewBehaviour(Kestro::ClassOf<Layout*>());
    ReadObjectFromVector(*read, whole, 0);
    UInt8 stored = 0;
    // The byte is copied out and not read as a bool, which could hide a value other than 0 or 1.
    std::memcpy(&stored, &InstanceOf<Layout>(*read).m_Flag, 1);
    EXPECT_EQ(1, stored);
}

// A cycle of nested classes: A holds B holds A.
struct CycleB;
// The class field is registered before the int in both cycle classes, so the first child of a node
// leads one level deeper as long as there is a deeper level.
struct CycleA : Kestro::Object
{
    CycleB* m_B;
    std::int32_t m_A;
};
struct CycleB : Kestro::Object
{
    CycleA* m_A;
    std::int32_t m_B;
};
struct CycleHolder : OrvexEngine::MonoBehaviour
{
    CycleA* m_Root;
};
KESTRO_CLASS(CycleA, Kestro::Object, MonoTest::kTestImage, "FieldTests", "CycleA")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_B", &CycleA::m_B);
    c.Field("m_A", &CycleA::m_A);
}
KESTRO_CLASS(CycleB, Kestro::Object, MonoTest::kTestImage, "FieldTests", "CycleB")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_A", &CycleB::m_A);
    c.Field("m_B", &CycleB::m_B);
}
KESTRO_CLASS(CycleHolder, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", "CycleHolder")
{
    c.Field("m_Root", &CycleHolder::m_Root);
}

// Describes and writes a cycle that would go on forever without a limit, and checks where it ends,
// what is left at the last level and how often it is reported.
TEST_F(ScriptFields, ACycleStopsAtTheDepthLimitWithOneMessagePerSetAndKeepsValueFields)
{
    LogCapture log;
    log.ExpectError("Serialization depth limit exceeded at 'FieldTests::CycleB'. There may be an object composition "
                    "cycle in one or more of your serialized classes.");
    MonoBehaviour* behaviour = m_Objects.NewBehaviour(Kestro::ClassOf<CycleHolder*>());
    // The first cached transfer builds the class's five lists: one message for the set.
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*behaviour, tree, 0);
    // A second instance of the class uses the lists already built, so no second message comes. Its
    // nested objects can only come from the write below.
    MonoBehaviour* other = m_Objects.NewBehaviour(Kestro::ClassOf<CycleHolder*>());
    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*other, data, 0);

    // m_Root is a CycleA at depth 1 ... the CycleB at depth 8 keeps its int and loses its class field.
    TypeTreeIterator node = tree.Root().FindChild("m_Root");
    int depth = 0;
    // Goes down through first children. A node with a single child has lost its class field and is
    // the last level; leaving by break skips the increment, so depth counts the steps taken from
    // m_Root.
    for (; !node.IsNull(); ++depth)
    {
        TypeTreeIterator nested = node.FirstChild();
        ASSERT_FALSE(nested.IsNull());
        if (nested.Next().IsNull())
        {
            EXPECT_STREQ("int", nested.GetType()) << "the value field at the deepest level is still written";
            break;
        }
        node = nested;
    }
    // Seven steps down from depth 1 lead to depth 8. The odd depths are CycleA and the even ones
    // CycleB, which is why the message names CycleB.
    EXPECT_EQ(7, depth);
    // The write made every nested object it described.
    const CycleA* root = InstanceOf<CycleHolder>(*other).m_Root;
    // Each pointer is asserted before the next line follows it.
    ASSERT_NE(nullptr, root);
    ASSERT_NE(nullptr, root->m_B);
    EXPECT_NE(nullptr, root->m_B->m_A);
}

// Type trees.
struct IntThenBool : OrvexEngine::MonoBehaviour
{
    std::int32_t m_Int;
    bool m_Bool;
    char16_t m_Char;
    ArrayRef<bool> m_Bools;
    ArrayRef<std::int16_t> m_Shorts;
    String* m_Text;
};
struct ReferenceHolder : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Camera* m_Camera;
};
// A script class whose name is longer than any fixed buffer for reference type names.
struct LongNamed : OrvexEngine::MonoBehaviour
{};
// The two literals join into one name of 129 characters. With "PPtr<$" before it and ">" after it,
// the reference type name is 136 long.
const char kLongClassName[] =
    "AScriptClassWhoseNameIsLongerThanOneHundredAndTwentyCharactersSoThatNoFixedBufferForReferenceTypeNamesCouldHoldIt"
    "WithoutCuttingIt";
KESTRO_CLASS(IntThenBool, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", "IntThenBool")
{
    c.Field("m_Int", &IntThenBool::m_Int);
    c.Field("m_Bool", &IntThenBool::m_Bool);
    c.Field("m_Char", &IntThenBool::m_Char);
    c.Field("m_Bools", &IntThenBool::m_Bools);
    c.Field("m_Shorts", &IntThenBool::m_Shorts);
    c.Field("m_Text", &IntThenBool::m_Text);
}
// Registered under the long name in place of its C++ name. It has no fields, since only references
// to it matter here.
KESTRO_CLASS(LongNamed, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", kLongClassName) {}
KESTRO_CLASS(ReferenceHolder, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", "ReferenceHolder")
{
    c.Field("m_Camera", &ReferenceHolder::m_Camera);
}
struct LongReferenceHolder : OrvexEngine::MonoBehaviour
{
    LongNamed* m_Long;
};
KESTRO_CLASS(LongReferenceHolder, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "FieldTests", "LongReferenceHolder")
{
    c.Field("m_Long", &LongReferenceHolder::m_Long);
}

TEST_F(ScriptFields, TypeTreesDescribeFieldsWithTheirTypeNamesSizesFlagsAndOffsets)
{
    LogCapture log;
    MonoBehaviour* behaviour = m_Objects.NewBehaviour(Kestro::ClassOf<IntThenBool*>());
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*behaviour, tree, 0);
    EXPECT_EQ((std::vector<std::string>{"m_Int", "m_Bool", "m_Char", "m_Bools", "m_Shorts", "m_Text"}),
              ScriptFieldNames(tree));
    // The root carries the flag because fields below it are padded.
    EXPECT_TRUE(tree.Root().GetNode().m_MetaFlag & kAnyChildAlignsMetaFlag);

    const Kestro::Class* klass = Kestro::ClassOf<IntThenBool*>();
    // metaFlags is a lower bound, as bits outside it are ignored, while aligned is checked both
    // ways.
    struct Expected
    {
        const char* name;
        const char* type;
        SInt32 byteSize;
        UInt32 metaFlags; // all of these are set
        bool aligned;     // kAlignAfterMetaFlag
        bool hasOffset;
    };
    // Fields of varying length have a byte size of -1 and no offset. The fixed-size ones have
    // both.
    const Expected expected[] = {
        {"m_Int", "int", 4, 0x800, false, true},
        {"m_Bool", "UInt8", 1, 0x900, true, true},
        {"m_Char", "UInt16", 2, 0x2000800, true, true},
        {"m_Bools", "vector", -1, 0x900, true, false},
        {"m_Shorts", "vector", -1, 0x800, true, false},
        {"m_Text", "string", -1, 0x800 | kAnyChildAlignsMetaFlag, false, false},
    };
    for (const Expected& e : expected)
    {
        TypeTreeIterator node = tree.Root().FindChild(e.name);
        ASSERT_FALSE(node.IsNull()) << e.name;
        EXPECT_STREQ(e.type, node.GetType()) << e.name;
        EXPECT_EQ(e.byteSize, node.GetNode().m_ByteSize) << e.name;
        EXPECT_EQ(e.metaFlags, node.GetNode().m_MetaFlag & e.metaFlags) << e.name;
        EXPECT_EQ(e.aligned, (node.GetNode().m_MetaFlag & kAlignAfterMetaFlag) != 0) << e.name;
        if (e.hasOffset)
        {
            const SInt32 offset = klass->GetField(e.name)->GetOffset();
            // A known offset is stored with the top bit set: offset 24 would be 0x80000018. A
            // field without one has -1.
            EXPECT_EQ(SInt32(UInt32(offset) | 0x80000000u), node.GetByteOffset()) << e.name;
        }
        else
            EXPECT_EQ(-1, node.GetByteOffset()) << e.name;
    }
    // An array of bytes pads after its elements too; an array of shorts only after the field.
    EXPECT_TRUE(tree.Root().FindChild("m_Bools.Array").GetNode().m_MetaFlag & kAlignAfterMetaFlag);
    // Two-byte elements can end off a 4-byte boundary too, but that padding is flagged on the
    // field's own node, not on its array part.
    EXPECT_FALSE(tree.Root().FindChild("m_Shorts.Array").GetNode().m_MetaFlag & kAlignAfterMetaFlag);
    EXPECT_STREQ("UInt8", tree.Root().FindChild("m_Bools.Array.data").GetType());
    // A string's "Array" part is hidden and padded.
    EXPECT_EQ(kHiddenPartMetaFlag | kAlignAfterMetaFlag,
              tree.Root().FindChild("m_Text.Array").GetNode().m_MetaFlag & (kHiddenPartMetaFlag | kAlignAfterMetaFlag));

    MonoBehaviour* holder = m_Objects.NewBehaviour(Kestro::ClassOf<ReferenceHolder*>());
    // The same tree is filled again for another object, so nodes found for the previous one are
    // not used after this call.
    GenerateTypeTree(*holder, tree, 0);
    TypeTreeIterator camera = tree.Root().FindChild("m_Camera");
    ASSERT_FALSE(camera.IsNull());
    EXPECT_STREQ("PPtr<$Camera>", camera.GetType());
    // The 4 bytes of m_FileID and the 8 of m_PathID, the same 12 that the layout test sees for a
    // null reference.
    EXPECT_EQ(12, camera.GetNode().m_ByteSize);
    EXPECT_STREQ("int", camera.FindChild("m_FileID").GetType());
    EXPECT_STREQ("SInt64", camera.FindChild("m_PathID").GetType());
    EXPECT_EQ(kHiddenPartMetaFlag, camera.FindChild("m_PathID").GetNode().m_MetaFlag & kHiddenPartMetaFlag);

    // An array of a serializable class: the field typed by the element class, whose nodes hang once
    // under the "Generic Mono" element; a nested struct's fixed-size fields carry offsets.
    MonoBehaviour* everything = m_Objects.NewBehaviour(Kestro::ClassOf<Everything*>());
    GenerateTypeTree(*everything, tree, 0);
    TypeTreeIterator inners = tree.Root().FindChild("m_Inners");
    EXPECT_STREQ("Inner", inners.GetType());
    TypeTreeIterator element = inners.FindChild("Array.data");
    EXPECT_STREQ("Generic Mono", element.GetType());
    EXPECT_STREQ("int", element.FindChild("m_Value").GetType());
    EXPECT_STREQ("string", element.FindChild("m_Label").GetType());
    // Nothing follows m_Label, so the nodes of Inner hang there once, however many elements the
    // list has.
    EXPECT_TRUE(element.FindChild("m_Label").Next().IsNull());
    const SInt32 pointOffset = Kestro::ClassOf<Everything*>()->GetField("m_Point")->GetOffset();
    // Fields of a nested struct are placed relative to the outermost object: the offset of m_Point
    // plus 4 for the float before id.
    EXPECT_EQ(SInt32(UInt32(pointOffset + 4) | 0x80000000u), tree.Root().FindChild("m_Point.id").GetByteOffset());
    EXPECT_EQ(-1, tree.Root().FindChild("m_Inner.m_Value").GetByteOffset()) << "a nested object lies elsewhere";

    MonoBehaviour* longHolder = m_Objects.NewBehaviour(Kestro::ClassOf<LongReferenceHolder*>());
    GenerateTypeTree(*longHolder, tree, 0);
    EXPECT_EQ(std::string("PPtr<$") + kLongClassName + ">", tree.Root().FindChild("m_Long").GetType());
}

// Starts four threads on a class without lists. Whichever set gets published, every thread must
// come back with the list from that set and not from one of its own that lost the race.
TEST_F(ScriptFields, ThreadsSerializingOneClassAtOnceBuildItsListsAndPublishOneSet)
{
    LogCapture log;
    // Several rounds give the threads more chances to meet while building.
    for (int round = 0; round < 4; ++round)
    {
        // A class's cache with no set yet, as on the first transfer of one of its instances.
        MonoScriptCache* cache = GetOrCreateMonoScriptCache(Kestro::ClassOf<Everything*>(), nullptr);
        // The set is taken out of the cache in one atomic step before it is released, so the cache
        // never points to a released set.
        ReleaseScriptFieldCommandSet(cache->fieldCommands.exchange(nullptr));
        constexpr int kThreads = 4;
        const ScriptFieldCommandList* lists[kThreads] = {};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
        {
            // The index is captured by value because the loop changes it. The rest is captured by
            // reference and outlives the threads, which are joined below. Each thread writes only
            // its own slot of lists, so no lock is needed.
            threads.emplace_back([&, i] {
                // Attaches the new thread to the script runtime for as long as it works with
                // script classes.
                Kestro::ScopedThreadAttach attach(ScriptingGetRootDomain());
                bool depthFlag = false;
                lists[i] = GetScriptFieldCommandList(cache, {kScriptFieldsBinaryWrite, 0}, depthFlag);
            });
        }
        // After the joins the slots are filled and can be read without a race.
        for (std::thread& thread : threads)
            thread.join();
        ScriptFieldCommandSet* published = cache->fieldCommands.load();
        ASSERT_NE(nullptr, published);
        // Compares pointers and not contents, since an equal list from another set would not do.
        for (const ScriptFieldCommandList* list : lists)
            EXPECT_EQ(published->Find({kScriptFieldsBinaryWrite, 0}), list);
        EXPECT_FALSE(published->Find({kScriptFieldsBinaryWrite, 0})->commands.empty());
        // Pairs with GetOrCreateMonoScriptCache at the start of the round, and comes after the
        // last look at the published set.
        cache->Release();
    }
}
} // namespace ScriptFieldSerializationTests
