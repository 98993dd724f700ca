/*
 * Turns the scaler's settings and the screen's size or density into two numbers on a canvas: its
 * scale factor and its reference pixels per unit. OnEnable finds the canvas and runs ApplyScaling,
 * which Update repeats; that method picks one of four virtual methods by render mode and scale
 * mode. Each of the four ends in the same two setters, which remember the last value written and
 * skip an equal one. The canvas and the screen are reached through internal calls bound by name.
 * The closing blocks describe the enums and the class to the scripting runtime.
 */
#include "Scripts/UI/Layout/CanvasScaler.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Canvas/Canvases.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <cmath>

namespace OrvexEngine
{
namespace UI
{
namespace CanvasScalerCalls
{
namespace
{
// Each template signature has to match the engine function named by its string. The canvas calls
// take the canvas as their first argument, while the screen calls take no object.
Kestro::InternalCall<bool(Kestro::Object*)> s_IsRootCanvas(kIsRootCanvas);
// Registered with the canvas face's mode type.
Kestro::InternalCall<::OrvexEngine::RenderMode(Kestro::Object*)> s_RenderMode(kRenderMode);
Kestro::InternalCall<void(Kestro::Object*, float)> s_SetScaleFactor(kSetScaleFactor);
Kestro::InternalCall<void(Kestro::Object*, float)> s_SetReferencePixelsPerUnit(kSetReferencePixelsPerUnit);
Kestro::InternalCall<std::int32_t()> s_ScreenWidth(kScreenWidth);
Kestro::InternalCall<std::int32_t()> s_ScreenHeight(kScreenHeight);
Kestro::InternalCall<float()> s_ScreenDpi(kScreenDpi);
} // namespace

Component* FindCanvas(Component* self)
{
    // Looked up by class name, so this code needs no canvas type. ApplyScaling deals with a failed
    // lookup.
    return self->GetComponentByName(Kestro::String::New("Canvas"));
}
bool IsRootCanvas(Component* canvas)
{
    return s_IsRootCanvas(canvas);
}
std::int32_t RenderMode(Component* canvas)
{
    // Flattened to an integer so that the header can declare this without the enum; ApplyScaling
    // compares the result with kWorldSpace.
    return static_cast<std::int32_t>(s_RenderMode(canvas));
}
void SetScaleFactor(Component* canvas, float value)
{
    s_SetScaleFactor(canvas, value);
}
void SetReferencePixelsPerUnit(Component* canvas, float value)
{
    s_SetReferencePixelsPerUnit(canvas, value);
}
std::int32_t ScreenWidth()
{
    return s_ScreenWidth();
}
std::int32_t ScreenHeight()
{
    return s_ScreenHeight();
}
float ScreenDpi()
{
    return s_ScreenDpi();
}
} // namespace CanvasScalerCalls

void CanvasScaler::Ctor()
{
    m_ReferencePixelsPerUnit = 100.0F;
    m_ScaleFactor = 1.0F;
    m_ReferenceResolution = Vector2{800.0F, 600.0F};
    m_PhysicalUnit = PhysicalUnit::Points;
    m_FallbackScreenDpi = 96.0F;
    m_DefaultSpriteDpi = 96.0F;
    m_DynamicPixelsPerUnit = 1.0F;
    // The remembered pair starts at 1 and 100, the values OnDisable puts back. A first pass that
    // computes exactly these makes no call to the canvas.
    m_PrevScaleFactor = 1.0F;
    m_PrevReferencePixelsPerUnit = 100.0F;
}

// Keeps both components away from zero because ApplyScreenScale divides by them. For example, 0
// becomes 0.00001 and -0.000001 becomes -0.00001, while 800 passes unchanged.
void CanvasScaler::set_referenceResolution(Vector2 value)
{
    constexpr float kMinimum = 0.00001F;
    const auto away = [](float component) {
        if (component > -kMinimum && component < kMinimum)
            return component < 0.0F ? -kMinimum : kMinimum;
        return component;
    };
    m_ReferenceResolution = Vector2{away(value.x), away(value.y)};
}

void CanvasScaler::OnEnable()
{
    // The lookup has to come before ApplyScaling, which reads m_Canvas. Update does not repeat it,
    // so a canvas added later is picked up at the next enable.
    m_Canvas = CanvasScalerCalls::FindCanvas(this);
    ApplyScaling();
}

// Goes through the remembering setters, so the next enable compares against 1 and 100 again. If
// ApplyScaling found no canvas and nothing else called the setters, the remembered values are
// still 1 and 100 and both calls return before they use m_Canvas.
void CanvasScaler::OnDisable()
{
    SetCanvasScaleFactor(1.0F);
    SetCanvasReferencePixelsPerUnit(100.0F);
}

void CanvasScaler::ApplyScaling()
{
    // The object test comes first, so a missing canvas is not asked whether it is a root. A nested
    // canvas is left untouched.
    if (!OrvexEngine::Object::op_Implicit(m_Canvas) || !CanvasScalerCalls::IsRootCanvas(m_Canvas))
        return;
    // Decided before the scale mode, which therefore has no effect on a world-space canvas.
    if (CanvasScalerCalls::RenderMode(m_Canvas) == kWorldSpace)
    {
        ApplyWorldCanvasScale();
        return;
    }
    switch (m_ScaleMode)
    {
        case CanvasScaleMode::FixedPixelSize: ApplyFixedPixelSize(); break;
        case CanvasScaleMode::ScaleWithScreen: ApplyScreenScale(); break;
        case CanvasScaleMode::FixedPhysicalSize: ApplyPhysicalSize(); break;
    }
}

void CanvasScaler::ApplyWorldCanvasScale()
{
    SetCanvasScaleFactor(m_DynamicPixelsPerUnit);
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyFixedPixelSize()
{
    SetCanvasScaleFactor(m_ScaleFactor);
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyScreenScale()
{
    const float width = static_cast<float>(CanvasScalerCalls::ScreenWidth());
    const float height = static_cast<float>(CanvasScalerCalls::ScreenHeight());
    float scale = 0.0F;
    switch (m_ScreenMatchMode)
    {
        case ScreenMatchMode::BlendWidthHeight:
        {
            // The ratios are blended as powers of two, so that doubling and halving cancel out.
            // With a reference of 800 by 600 and a screen of 1600 by 300, the ratios are 2 and
            // 0.5, a is 1 and b is -1; a blend of 0.5 gives 2^0 = 1, where a plain average would
            // give 1.25.
            const float a = static_cast<float>(std::log2(static_cast<double>(width / m_ReferenceResolution.x)));
            const float b = static_cast<float>(std::log2(static_cast<double>(height / m_ReferenceResolution.y)));
            // The property setter stores the blend as given, so the range is enforced here. 0
            // follows the width alone and 1 the height alone; NaN ends as 0, because fmax returns
            // its other argument.
            const float t = std::fmin(std::fmax(m_WidthHeightBlend, 0.0F), 1.0F);
            scale = std::pow(2.0F, a + (b - a) * t);
            break;
        }
        // The smaller ratio keeps the whole reference area on screen. A 1600 by 900 screen against
        // 800 by 600 has ratios 2 and 1.5; scale 1.5 leaves about 1067 by 600 units.
        case ScreenMatchMode::FitInside:
            scale = std::fmin(width / m_ReferenceResolution.x, height / m_ReferenceResolution.y);
            break;
        // The larger ratio keeps the canvas within the reference size. The same 1600 by 900 screen
        // takes scale 2 and has 800 by 450 units, so part of the reference height is cut off.
        case ScreenMatchMode::CoverScreen:
            scale = std::fmax(width / m_ReferenceResolution.x, height / m_ReferenceResolution.y);
            break;
    }
    SetCanvasScaleFactor(scale);
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyPhysicalSize()
{
    float dpi = CanvasScalerCalls::ScreenDpi();
    // A density of 0 is taken as unknown and replaced by the configured fallback, since it would
    // otherwise give a scale of 0.
    if (dpi == 0.0F)
        dpi = m_FallbackScreenDpi;
    float unitsPerInch = 1.0F;
    switch (m_PhysicalUnit)
    {
        case PhysicalUnit::Centimetres: unitsPerInch = 2.54F; break;
        case PhysicalUnit::Millimetres: unitsPerInch = 25.4F; break;
        case PhysicalUnit::Inches: unitsPerInch = 1.0F; break;
        case PhysicalUnit::Points: unitsPerInch = 72.0F; break;
        case PhysicalUnit::Picas: unitsPerInch = 6.0F; break;
    }
    // Pixels per inch over units per inch gives pixels per unit: at 96 dpi in points, 96 / 72 is
    // about 1.33.
    SetCanvasScaleFactor(dpi / unitsPerInch);
    // Makes a sprite without its own density come out at its physical size. With the defaults this
    // is 100 * 72 / 96 = 75, so 96 sprite pixels at 100 per unit measure 96 * 75 / 100 = 72
    // points, one inch.
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit * unitsPerInch / m_DefaultSpriteDpi);
}

void CanvasScaler::SetCanvasScaleFactor(float value)
{
    // Exact comparison is enough, because unchanged inputs give the same float each frame. The
    // test is against this scaler's last write and not the canvas itself, so a scale set by other
    // code stays until the computed value changes.
    if (value == m_PrevScaleFactor)
        return;
    CanvasScalerCalls::SetScaleFactor(m_Canvas, value);
    m_PrevScaleFactor = value;
}

void CanvasScaler::SetCanvasReferencePixelsPerUnit(float value)
{
    // Remembered apart from the scale factor, so a change in one does not rewrite the other.
    if (value == m_PrevReferencePixelsPerUnit)
        return;
    CanvasScalerCalls::SetReferencePixelsPerUnit(m_Canvas, value);
    m_PrevReferencePixelsPerUnit = value;
}
} // namespace UI
} // namespace OrvexEngine

// Fixes the script image and namespace shared by the four types below. The braces after each use
// are the body, in which c is the class builder.
#define ORVEX_SCALER_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

// Enums pass void as their base. The strings are the names scripts see, and each is tied to its
// C++ enumerator so the numbers cannot drift apart.
ORVEX_SCALER_CLASS(OrvexEngine::UI::CanvasScaleMode, void, "CanvasScaleMode")
{
    using OrvexEngine::UI::CanvasScaleMode;
    c.Value("FixedPixelSize", CanvasScaleMode::FixedPixelSize);
    c.Value("ScaleWithScreen", CanvasScaleMode::ScaleWithScreen);
    c.Value("FixedPhysicalSize", CanvasScaleMode::FixedPhysicalSize);
}

ORVEX_SCALER_CLASS(OrvexEngine::UI::ScreenMatchMode, void, "ScreenMatchMode")
{
    using OrvexEngine::UI::ScreenMatchMode;
    c.Value("BlendWidthHeight", ScreenMatchMode::BlendWidthHeight);
    c.Value("FitInside", ScreenMatchMode::FitInside);
    c.Value("CoverScreen", ScreenMatchMode::CoverScreen);
}

ORVEX_SCALER_CLASS(OrvexEngine::UI::PhysicalUnit, void, "PhysicalUnit")
{
    using OrvexEngine::UI::PhysicalUnit;
    c.Value("Centimetres", PhysicalUnit::Centimetres);
    c.Value("Millimetres", PhysicalUnit::Millimetres);
    c.Value("Inches", PhysicalUnit::Inches);
    c.Value("Points", PhysicalUnit::Points);
    c.Value("Picas", PhysicalUnit::Picas);
}

ORVEX_SCALER_CLASS(OrvexEngine::UI::CanvasScaler, OrvexEngine::EventSystems::UIElementBehaviour, "CanvasScaler")
{
    // Static, so the address handed to the attribute stays valid after this body returns.
    static const OrvexEngine::ComponentMenuPath s_Menu{"Layout/Canvas Scaler", 101};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::CanvasScaler;
    // The Apply methods are virtual in C++ too; registering them with this flag lets derived
    // script classes replace a single scaling rule.
    constexpr std::uint16_t kScalerVirtual = Kestro::kMethodFamily | Kestro::kMethodVirtual;
    // Registers a field with family access and adds SerializeField, which marks a non-public field
    // for saving.
    const auto serialized = [&c](const char* name, auto member) {
        c.Field(name, member, Kestro::kFieldFamily).AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    };
    serialized("m_ScaleMode", &CanvasScaler::m_ScaleMode);
    serialized("m_ReferencePixelsPerUnit", &CanvasScaler::m_ReferencePixelsPerUnit);
    serialized("m_ScaleFactor", &CanvasScaler::m_ScaleFactor);
    serialized("m_ReferenceResolution", &CanvasScaler::m_ReferenceResolution);
    serialized("m_ScreenMatchMode", &CanvasScaler::m_ScreenMatchMode);
    serialized("m_WidthHeightBlend", &CanvasScaler::m_WidthHeightBlend);
    serialized("m_PhysicalUnit", &CanvasScaler::m_PhysicalUnit);
    serialized("m_FallbackScreenDpi", &CanvasScaler::m_FallbackScreenDpi);
    serialized("m_DefaultSpriteDpi", &CanvasScaler::m_DefaultSpriteDpi);
    serialized("m_DynamicPixelsPerUnit", &CanvasScaler::m_DynamicPixelsPerUnit);
    // The canvas and the two remembered values are working state, so they go without
    // SerializeField.
    c.Field("m_Canvas", &CanvasScaler::m_Canvas, Kestro::kFieldPrivate);
    c.Field("m_PrevScaleFactor", &CanvasScaler::m_PrevScaleFactor, Kestro::kFieldPrivate);
    c.Field("m_PrevReferencePixelsPerUnit", &CanvasScaler::m_PrevReferencePixelsPerUnit, Kestro::kFieldPrivate);
    c.Constructor<&CanvasScaler::Ctor>(Kestro::kMethodFamily);
    c.Method<&CanvasScaler::get_scaleMode>("get_scaleMode");
    c.Method<&CanvasScaler::set_scaleMode>("set_scaleMode");
    c.Method<&CanvasScaler::get_referencePixelsPerUnit>("get_referencePixelsPerUnit");
    c.Method<&CanvasScaler::set_referencePixelsPerUnit>("set_referencePixelsPerUnit");
    c.Method<&CanvasScaler::get_scaleFactor>("get_scaleFactor");
    c.Method<&CanvasScaler::set_scaleFactor>("set_scaleFactor");
    c.Method<&CanvasScaler::get_referenceResolution>("get_referenceResolution");
    c.Method<&CanvasScaler::set_referenceResolution>("set_referenceResolution");
    c.Method<&CanvasScaler::get_screenMatchMode>("get_screenMatchMode");
    c.Method<&CanvasScaler::set_screenMatchMode>("set_screenMatchMode");
    c.Method<&CanvasScaler::get_widthHeightBlend>("get_widthHeightBlend");
    c.Method<&CanvasScaler::set_widthHeightBlend>("set_widthHeightBlend");
    c.Method<&CanvasScaler::get_physicalUnit>("get_physicalUnit");
    c.Method<&CanvasScaler::set_physicalUnit>("set_physicalUnit");
    c.Method<&CanvasScaler::get_fallbackScreenDpi>("get_fallbackScreenDpi");
    c.Method<&CanvasScaler::set_fallbackScreenDpi>("set_fallbackScreenDpi");
    c.Method<&CanvasScaler::get_defaultSpriteDpi>("get_defaultSpriteDpi");
    c.Method<&CanvasScaler::set_defaultSpriteDpi>("set_defaultSpriteDpi");
    c.Method<&CanvasScaler::get_dynamicPixelsPerUnit>("get_dynamicPixelsPerUnit");
    c.Method<&CanvasScaler::set_dynamicPixelsPerUnit>("set_dynamicPixelsPerUnit");
    // Not registered as virtual; a derived class changes the per-frame work by overriding
    // ApplyScaling, which this calls.
    c.Method<&CanvasScaler::Update>("Update", Kestro::kMethodFamily);
    c.Method<&CanvasScaler::ApplyScaling>("ApplyScaling", kScalerVirtual);
    c.Method<&CanvasScaler::ApplyWorldCanvasScale>("ApplyWorldCanvasScale", kScalerVirtual);
    c.Method<&CanvasScaler::ApplyFixedPixelSize>("ApplyFixedPixelSize", kScalerVirtual);
    c.Method<&CanvasScaler::ApplyScreenScale>("ApplyScreenScale", kScalerVirtual);
    c.Method<&CanvasScaler::ApplyPhysicalSize>("ApplyPhysicalSize", kScalerVirtual);
    // Both setters stay non-virtual, so an overridden Apply method that uses them keeps the skip
    // of equal values.
    c.Method<&CanvasScaler::SetCanvasScaleFactor>("SetCanvasScaleFactor", Kestro::kMethodFamily);
    c.Method<&CanvasScaler::SetCanvasReferencePixelsPerUnit>("SetCanvasReferencePixelsPerUnit", Kestro::kMethodFamily);
}
