/*
 * Registers the fixture's types under their script names and turns one FieldShowcase instance into
 * text. Each registration block pairs a name with a member or method pointer, and the console text
 * is built apart from it: DescribeFieldShowcase reads the C++ members directly, so it shows what
 * the instance holds in memory. Its lines all pass through one local lambda, with small helpers
 * for strings, vectors and engine references. MouseReporter stands alone: its registered message
 * methods hand their own names to Report, which prints them.
 */
#include "Tools/ScriptFieldCheck/ScriptFieldFixture.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Mono/ScriptingAPI.h"

// Fixes the assembly and namespace, so a registration below names just the type, its base and its
// script name.
#define ORVEX_FIXTURE_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "ScriptFieldFixtures.dll", "Fixtures", name)

ORVEX_FIXTURE_CLASS(Fixtures::Mode, void, "Mode")
{
    // The numbers come from the enum itself, so the gap stays: Walk is 0, Drive is 2, and 1 has no
    // name.
    c.Value("Walk", Fixtures::Mode::Walk);
    c.Value("Drive", Fixtures::Mode::Drive);
}
ORVEX_FIXTURE_CLASS(Fixtures::Waypoint, void, "Waypoint")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("x", &Fixtures::Waypoint::x);
    c.Field("order", &Fixtures::Waypoint::order);
}
ORVEX_FIXTURE_CLASS(Fixtures::Marker, Kestro::Object, "Marker")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Title", &Fixtures::Marker::m_Title);
    c.Field("m_Size", &Fixtures::Marker::m_Size);
}
ORVEX_FIXTURE_CLASS(Fixtures::FieldShowcase, OrvexEngine::MonoBehaviour, "FieldShowcase")
{
    using S = Fixtures::FieldShowcase;
// The script name is made from the member's own name, so the two cannot drift apart; renaming a
// member renames its script field too.
#define ORVEX_FIXTURE_FIELD(name) c.Field(#name, &S::name)
    ORVEX_FIXTURE_FIELD(m_Enabled);
    ORVEX_FIXTURE_FIELD(m_Byte);
    ORVEX_FIXTURE_FIELD(m_Letter);
    ORVEX_FIXTURE_FIELD(m_Short);
    ORVEX_FIXTURE_FIELD(m_Count);
    ORVEX_FIXTURE_FIELD(m_Flags);
    ORVEX_FIXTURE_FIELD(m_Big);
    ORVEX_FIXTURE_FIELD(m_Speed);
    ORVEX_FIXTURE_FIELD(m_Precise);
    ORVEX_FIXTURE_FIELD(m_Title);
    ORVEX_FIXTURE_FIELD(m_Position);
    ORVEX_FIXTURE_FIELD(m_Rotation);
    ORVEX_FIXTURE_FIELD(m_Area);
    ORVEX_FIXTURE_FIELD(m_Matrix);
    ORVEX_FIXTURE_FIELD(m_Bounds);
    ORVEX_FIXTURE_FIELD(m_Tint);
    ORVEX_FIXTURE_FIELD(m_Tint32);
    ORVEX_FIXTURE_FIELD(m_Layers);
    ORVEX_FIXTURE_FIELD(m_Mode);
    ORVEX_FIXTURE_FIELD(m_Curve);
    ORVEX_FIXTURE_FIELD(m_Fade);
    ORVEX_FIXTURE_FIELD(m_Padding);
    ORVEX_FIXTURE_FIELD(m_Camera);
    ORVEX_FIXTURE_FIELD(m_Anchor);
    ORVEX_FIXTURE_FIELD(m_Marker);
    ORVEX_FIXTURE_FIELD(m_Home);
    ORVEX_FIXTURE_FIELD(m_Levels);
    ORVEX_FIXTURE_FIELD(m_Tags);
    ORVEX_FIXTURE_FIELD(m_Path);
    ORVEX_FIXTURE_FIELD(m_Markers);
    ORVEX_FIXTURE_FIELD(m_Waypoints);
    ORVEX_FIXTURE_FIELD(m_Anchors);
#undef ORVEX_FIXTURE_FIELD
    // Both members are public in C++, so their being private is stated only here. The attribute is
    // what sets m_Kept apart from m_Hidden.
    c.Field("m_Kept", &S::m_Kept, Kestro::kFieldPrivate).AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_Hidden", &S::m_Hidden, Kestro::kFieldPrivate);
}

namespace Fixtures
{
namespace
{
// The quotes keep an empty string, printed as "", apart from a null reference, printed as a bare
// null.
std::string TextOf(const Kestro::String* text)
{
    return text != nullptr ? "\"" + text->ToUTF8() + "\"" : std::string("null");
}

// An engine object reference as the name of its object's class and instance ID kind.
std::string ReferenceOf(const OrvexEngine::Object* wrapper)
{
    if (wrapper == nullptr)
        return "null";
    // A wrapper can outlive its engine object, and its cached pointer is then null. The cast is
    // there because the call takes a non-const wrapper.
    const Object* object = ScriptingObjectGetCachedPtr(const_cast<OrvexEngine::Object*>(wrapper));
    if (object == nullptr)
        return "a destroyed object";
    return FormatString("the %s of '%s'", object->GetClassName(), object->GetName());
}

// %g prints six significant digits and drops trailing zeros: 1, 0.5 and 0 give "(1, 0.5, 0)".
std::string VectorOf(const OrvexEngine::Vector3& v)
{
    return FormatString("(%g, %g, %g)", v.x, v.y, v.z);
}
} // namespace

// The order of lines is kept by hand. A new field needs its member, its registration above and a
// line here, at the same place in each.
std::string DescribeFieldShowcase(const FieldShowcase& s)
{
    std::string text;
    auto line = [&](const char* name, const std::string& value) { text += std::string(name) + " = " + value + "\n"; };
    line("m_Enabled", s.m_Enabled ? "true" : "false");
    // std::to_string takes the byte as an int, so 65 prints as 65 and not as the letter A.
    line("m_Byte", std::to_string(s.m_Byte));
    // Shown as a code unit, so unprintable letters stay readable: 'A' gives U+0041 and a zero
    // letter U+0000.
    line("m_Letter", FormatString("U+%04X", unsigned(s.m_Letter)));
    line("m_Short", std::to_string(s.m_Short));
    line("m_Count", std::to_string(s.m_Count));
    line("m_Flags", FormatString("0x%08X", s.m_Flags));
    line("m_Big", std::to_string(s.m_Big));
    line("m_Speed", FormatString("%g", s.m_Speed));
    // Ten digits, so that a double cut down to a float would show: pi prints as 3.141592654, but
    // as 3.141592741 after passing through a float.
    line("m_Precise", FormatString("%.10g", s.m_Precise));
    line("m_Title", TextOf(s.m_Title));
    line("m_Position", VectorOf(s.m_Position));
    line("m_Rotation",
         FormatString("(%g, %g, %g, %g)", s.m_Rotation.x, s.m_Rotation.y, s.m_Rotation.z, s.m_Rotation.w));
    line("m_Area",
         FormatString("(%g, %g, %g, %g)", s.m_Area.m_XMin, s.m_Area.m_YMin, s.m_Area.m_Width, s.m_Area.m_Height));
    // Only the first and last rows are printed; a difference in rows 1 or 2 does not show in the
    // text.
    line("m_Matrix",
         FormatString("row 0 (%g, %g, %g, %g), row 3 (%g, %g, %g, %g)", s.m_Matrix.m00, s.m_Matrix.m01, s.m_Matrix.m02,
                      s.m_Matrix.m03, s.m_Matrix.m30, s.m_Matrix.m31, s.m_Matrix.m32, s.m_Matrix.m33));
    line("m_Bounds", VectorOf(s.m_Bounds.m_Center) + " " + VectorOf(s.m_Bounds.m_Extents));
    line("m_Tint", FormatString("(%g, %g, %g, %g)", s.m_Tint.r, s.m_Tint.g, s.m_Tint.b, s.m_Tint.a));
    line("m_Tint32", FormatString("#%02X%02X%02X%02X", s.m_Tint32.r, s.m_Tint32.g, s.m_Tint32.b, s.m_Tint32.a));
    line("m_Layers", FormatString("0x%08X", unsigned(s.m_Layers.m_Mask)));
    // Printed as a number, so a value without a name, such as 1, still shows.
    line("m_Mode", std::to_string(int(s.m_Mode)));
    // The unqualified AnimationCurve is the engine's native class, reached through the script
    // wrapper's record. A null wrapper and a wrapper without a native object both print null. The
    // gradient and the padding below are read the same way.
    if (const AnimationCurve* curve =
            s.m_Curve != nullptr ? static_cast<AnimationCurve*>(s.m_Curve->m_NativeRecord.m_Value) : nullptr)
    {
        std::string keys;
        // The separator goes before each key but the first, so keys at 0 and 1 with equal values
        // give "2 keys: (0, 0), (1, 1)".
        for (int i = 0; i < curve->GetKeyCount(); ++i)
            keys += FormatString("%s(%g, %g)", i > 0 ? ", " : "", curve->GetKey(i).time, curve->GetKey(i).value);
        line("m_Curve", FormatString("%d keys: ", curve->GetKeyCount()) + keys);
    }
    else
        line("m_Curve", "null");
    if (const Gradient* fade = s.m_Fade != nullptr ? static_cast<Gradient*>(s.m_Fade->m_NativeRecord.m_Value) : nullptr)
        line("m_Fade", FormatString("%d colour keys, first #%02X%02X%02X", fade->m_NumColorKeys, fade->m_Keys[0].r,
                                    fade->m_Keys[0].g, fade->m_Keys[0].b));
    else
        line("m_Fade", "null");
    if (const RectOffset* padding =
            s.m_Padding != nullptr ? static_cast<RectOffset*>(s.m_Padding->m_NativeRecord.m_Value) : nullptr)
        line("m_Padding", FormatString("%d %d %d %d", padding->left, padding->right, padding->top, padding->bottom));
    else
        line("m_Padding", "null");
    line("m_Camera", ReferenceOf(s.m_Camera));
    line("m_Anchor", ReferenceOf(s.m_Anchor));
    // A marker with a null title still prints its size, as in "null size 3", which keeps it apart
    // from a null marker.
    line("m_Marker", s.m_Marker != nullptr ? TextOf(s.m_Marker->m_Title) + FormatString(" size %d", s.m_Marker->m_Size)
                                           : std::string("null"));
    line("m_Home", FormatString("%g #%d", s.m_Home.x, s.m_Home.order));
    std::string list;
    // The reference is tested before its length is asked for, so a null array ends the loop at
    // once. Null and empty both print as [], here and in the lists below.
    for (std::int32_t i = 0; s.m_Levels && i < s.m_Levels.Length(); ++i)
        list += FormatString("%s%d", i > 0 ? ", " : "", s.m_Levels.GetAt(i));
    line("m_Levels", "[" + list + "]");
    // One string serves all the lists, so it must be cleared before each; otherwise the earlier
    // elements would be printed again.
    list.clear();
    for (std::int32_t i = 0; s.m_Tags && i < s.m_Tags.Count(); ++i)
        list += (i > 0 ? ", " : "") + TextOf(s.m_Tags.GetAt(i));
    line("m_Tags", "[" + list + "]");
    list.clear();
    for (std::int32_t i = 0; s.m_Path && i < s.m_Path.Length(); ++i)
        list += (i > 0 ? ", " : "") + VectorOf(s.m_Path.GetAt(i));
    line("m_Path", "[" + list + "]");
    list.clear();
    for (std::int32_t i = 0; s.m_Markers && i < s.m_Markers.Count(); ++i)
    {
        // An element can itself be null, apart from the list being null. Only titles are printed
        // here, not sizes.
        const Marker* marker = s.m_Markers.GetAt(i);
        list += (i > 0 ? ", " : "") + (marker != nullptr ? TextOf(marker->m_Title) : std::string("null"));
    }
    line("m_Markers", "[" + list + "]");
    list.clear();
    for (std::int32_t i = 0; s.m_Waypoints && i < s.m_Waypoints.Length(); ++i)
        list += FormatString("%s%g #%d", i > 0 ? ", " : "", s.m_Waypoints.GetAt(i).x, s.m_Waypoints.GetAt(i).order);
    line("m_Waypoints", "[" + list + "]");
    list.clear();
    for (std::int32_t i = 0; s.m_Anchors && i < s.m_Anchors.Length(); ++i)
        list += (i > 0 ? ", " : "") + ReferenceOf(s.m_Anchors.GetAt(i));
    line("m_Anchors", "[" + list + "]");
    line("m_Kept", std::to_string(s.m_Kept));
    // Printed although it is never serialized, so the text also shows what the instance holds in a
    // field that is not read from the data.
    line("m_Hidden", std::to_string(s.m_Hidden));
    return text;
}
} // namespace Fixtures

void Fixtures::MouseReporter::Report(const char* message)
{
    // A null name becomes an empty string, so %s gets a valid pointer. The temporary from ToUTF8
    // lives until the end of the whole call statement, which keeps its c_str() valid while
    // printing.
    Kestro::String* name = get_name();
    PrintConsole("MouseReporter on '%s': %s\n", name != nullptr ? name->ToUTF8().c_str() : "", message);
}

ORVEX_FIXTURE_CLASS(Fixtures::MouseReporter, OrvexEngine::MonoBehaviour, "MouseReporter")
{
    using Fixtures::MouseReporter;
    // Each handler is registered under the name of its message. Report is left out, as it is a
    // plain helper called from C++; a new handler needs its own line here.
    c.Method<&MouseReporter::OnMouseDown>("OnMouseDown");
    c.Method<&MouseReporter::OnMouseUp>("OnMouseUp");
    c.Method<&MouseReporter::OnMouseUpAsButton>("OnMouseUpAsButton");
    c.Method<&MouseReporter::OnMouseDrag>("OnMouseDrag");
    c.Method<&MouseReporter::OnMouseEnter>("OnMouseEnter");
    c.Method<&MouseReporter::OnMouseExit>("OnMouseExit");
}
