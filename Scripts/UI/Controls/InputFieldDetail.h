/*
 * Classifies and case-maps characters, tests vectors, rotations and colours for change, and names
 * the numbers the input field compares with key events. The character helpers serve the field's
 * character rule, where case decides how names are rewritten. The change tests let a caller skip
 * work when a new value matches the old one. Nearly everything here depends on its arguments
 * alone; the shared state is the default material, fetched on first use and kept on Graphic.
 */
#pragma once
// The input field's own helpers and constants, shared by its files (InputField*.cpp).

#include "Scripts/UI/Controls/InputField.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/Engine/Text/TextGenerator.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/EventSystems/EventSystem.h"
#include "Scripts/UI/EventSystems/PropertyChangeUtility.h"
#include "Scripts/UI/EventSystems/UIEngineCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Layout/LayoutFitters.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace OrvexEngine
{
namespace UI
{
namespace InputFieldDetail
{
using EventSystems::EventSystem;
using EventSystems::PointerButton;
using EventSystems::PointerEventInfo;
using EventSystems::SystemEventInfo;

// Compared with a squared distance, so the real threshold is about 0.00001 units.
constexpr float kVectorEpsilon = 9.9999994e-11F;
// OnSelectedUpdate matches this against m_RawType, but the two command values below against
// m_Type.
constexpr std::int32_t kRawKeyDown = 4;
constexpr std::int32_t kValidateCommand = 13;
constexpr std::int32_t kExecuteCommand = 14;
// The modifiers are separate bits tested with a mask, so Shift and Control held together arrive as
// 3.
constexpr std::int32_t kShift = 1;
constexpr std::int32_t kControl = 2;
constexpr std::int32_t kAlt = 4;
constexpr std::int32_t kCommand = 8;
constexpr std::int32_t kImeOn = 1;
constexpr std::int32_t kImeAuto = 0;

inline bool Contains(std::u16string_view text, std::u16string_view part)
{
    return text.find(part) != std::u16string_view::npos;
}

inline bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Letters of Basic Latin and Latin-1 with their simple case mappings (the name rule's cases).
inline bool IsUpperLetter(char16_t c)
{
    // 0xD7 is the multiplication sign, which sits in the middle of the Latin-1 capitals.
    return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
inline bool IsLowerLetter(char16_t c)
{
    // 0xF7 is the division sign; 0xB5, the micro sign, is a lower-case letter outside the main
    // run.
    return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || c == 0xB5;
}
inline bool IsLetter(char16_t c)
{
    // The two ordinal signs are letters without case, so the name rule accepts them unchanged.
    return IsUpperLetter(c) || IsLowerLetter(c) || c == 0xAA || c == 0xBA;
}
inline char16_t ToUpper(char16_t c)
{
    // 0xDF has no single-character capital, so it is left out of the range and returned as it is.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 32);
    // The capitals of 0xFF and 0xB5 lie outside Latin-1, so the offset of 32 does not work for
    // them.
    if (c == 0xFF)
        return 0x178;
    if (c == 0xB5)
        return 0x39C;
    return c;
}
inline char16_t ToLower(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}

inline Kestro::String* NewText(std::u16string_view text)
{
    return Kestro::String::NewUTF16(text);
}

inline bool AliveObject(Object* object)
{
    return Object::op_Implicit(object);
}

inline bool VectorsDiffer(Vector2 a, Vector2 b)
{
    const float x = a.x - b.x, y = a.y - b.y;
    return x * x + y * y >= kVectorEpsilon;
}
inline bool VectorsDiffer(Vector3 a, Vector3 b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z >= kVectorEpsilon;
}
inline bool RotationsDiffer(Quaternion a, Quaternion b)
{
    // The dot product of two equal unit quaternions is 1, so a result at or below the limit means
    // the rotation moved.
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w <= 0.999999F;
}

// Colours compare exactly on all four components.
inline bool SetColorIfChanged(Color& current, Color value)
{
    if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a)
        return false;
    current = value;
    return true;
}

inline float Lerp(float a, float b, float t)
{
    // t is not clamped: from 10 to 20 with t at 1.5 gives 25.
    return a + (b - a) * t;
}
// The material every graphic draws with by default.
inline Material* DefaultGraphicMaterial()
{
    // Fetched when first needed; while the canvas service returns null, each call asks again.
    if (Graphic::s_DefaultGraphicMaterial == nullptr)
        Graphic::s_DefaultGraphicMaterial = Canvas().DefaultCanvasMaterial();
    return Graphic::s_DefaultGraphicMaterial;
}
} // namespace InputFieldDetail
} // namespace UI
} // namespace OrvexEngine
