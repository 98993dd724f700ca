#pragma once
// CanvasScaler sets the scale factor and the reference pixels per unit of the root canvas on its
// object every frame: a fixed number of screen pixels per UI unit, a size relative to a reference
// resolution (blending the width and height ratios, or fitting inside or covering the screen), or
// a fixed physical size from the screen's density. A world-space canvas takes the dynamic pixels
// per unit as its scale. The canvas is written only when a value changes, and disabling the
// scaler puts back scale 1 and 100 reference pixels per unit.

#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
enum class CanvasScaleMode : std::int32_t
{
    FixedPixelSize = 0,
    ScaleWithScreen = 1,
    FixedPhysicalSize = 2,
};

enum class ScreenMatchMode : std::int32_t
{
    BlendWidthHeight = 0,
    FitInside = 1,
    CoverScreen = 2,
};

enum class PhysicalUnit : std::int32_t
{
    Centimetres = 0,
    Millimetres = 1,
    Inches = 2,
    Points = 3,
    Picas = 4,
};

// The canvas and screen values the scaler reads and writes, by their internal-call names.
namespace CanvasScalerCalls
{
Component* FindCanvas(Component* self);
bool IsRootCanvas(Component* canvas);
std::int32_t RenderMode(Component* canvas);
void SetScaleFactor(Component* canvas, float value);
void SetReferencePixelsPerUnit(Component* canvas, float value);
std::int32_t ScreenWidth();
std::int32_t ScreenHeight();
float ScreenDpi();

inline constexpr const char kIsRootCanvas[] = "OrvexEngine.Canvas::get_isRootCanvas()";
inline constexpr const char kRenderMode[] = "OrvexEngine.Canvas::get_renderMode()";
inline constexpr const char kSetScaleFactor[] = "OrvexEngine.Canvas::set_scaleFactor(System.Single)";
inline constexpr const char kSetReferencePixelsPerUnit[] =
    "OrvexEngine.Canvas::set_referencePixelsPerUnit(System.Single)";
inline constexpr const char kScreenWidth[] = "OrvexEngine.Screen::get_width()";
inline constexpr const char kScreenHeight[] = "OrvexEngine.Screen::get_height()";
inline constexpr const char kScreenDpi[] = "OrvexEngine.Screen::get_dpi()";
} // namespace CanvasScalerCalls

struct CanvasScaler : EventSystems::UIElementBehaviour
{
    static constexpr std::int32_t kWorldSpace = 2;

    CanvasScaleMode m_ScaleMode;
    float m_ReferencePixelsPerUnit;
    float m_ScaleFactor;
    Vector2 m_ReferenceResolution;
    ScreenMatchMode m_ScreenMatchMode;
    float m_WidthHeightBlend;
    PhysicalUnit m_PhysicalUnit;
    float m_FallbackScreenDpi;
    float m_DefaultSpriteDpi;
    float m_DynamicPixelsPerUnit;
    Component* m_Canvas;
    float m_PrevScaleFactor;
    float m_PrevReferencePixelsPerUnit;

    void Ctor();

    CanvasScaleMode get_scaleMode() { return m_ScaleMode; }
    void set_scaleMode(CanvasScaleMode value) { m_ScaleMode = value; }
    float get_referencePixelsPerUnit() { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() { return m_ScaleFactor; }
    // At least 0.01.
    void set_scaleFactor(float value) { m_ScaleFactor = value > 0.01F ? value : 0.01F; }
    Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    // A component within 0.00001 of zero becomes 0.00001 with its sign (0 counts as positive).
    void set_referenceResolution(Vector2 value);
    ScreenMatchMode get_screenMatchMode() { return m_ScreenMatchMode; }
    void set_screenMatchMode(ScreenMatchMode value) { m_ScreenMatchMode = value; }
    float get_widthHeightBlend() { return m_WidthHeightBlend; }
    void set_widthHeightBlend(float value) { m_WidthHeightBlend = value; }
    PhysicalUnit get_physicalUnit() { return m_PhysicalUnit; }
    void set_physicalUnit(PhysicalUnit value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDpi() { return m_FallbackScreenDpi; }
    void set_fallbackScreenDpi(float value) { m_FallbackScreenDpi = value; }
    float get_defaultSpriteDpi() { return m_DefaultSpriteDpi; }
    void set_defaultSpriteDpi(float value) { m_DefaultSpriteDpi = value; }
    float get_dynamicPixelsPerUnit() { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() { ApplyScaling(); }

    virtual void ApplyScaling();
    virtual void ApplyWorldCanvasScale();
    virtual void ApplyFixedPixelSize();
    virtual void ApplyScreenScale();
    virtual void ApplyPhysicalSize();
    void SetCanvasScaleFactor(float value);
    void SetCanvasReferencePixelsPerUnit(float value);
};
} // namespace UI
} // namespace OrvexEngine
