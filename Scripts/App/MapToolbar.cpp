/*
 * Draws the map's toolbar as one row of immediate-mode controls and runs the camera tilt that one
 * of them starts. MapToolbarGUI handles a single GUI pass and tells its caller whether the toolbar
 * claims the pointer. A tilt click only records a target, a start time and the flipped state;
 * Update then turns the camera frame by frame and sets the target back to zero at the end. The
 * button label, the switch to the next layer and the report of textured tiles share the active
 * layer index.
 */
#include "Scripts/App/AppObjects.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/LayerBehaviour.h"
#include "Scripts/Map/Layers/TileLayerBehaviour.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/TileBehaviour.h"

#include <cmath>
#include <string>

namespace OrvexApp
{
namespace MapToolbarDetail
{
constexpr const char kZoomInLabel[] = "+";
constexpr const char kTiltLabel[] = "Tilt";
constexpr const char kCentreLabel[] = "Me";
constexpr const char kZoomOutLabel[] = "-";
constexpr const char kNoLayerLabel[] = "No layer";
constexpr const char kTooCloseSuffix[] = " (zoom out)";
constexpr const char kTooFarSuffix[] = " (zoom in)";

// Call this straight after drawing a control, because LastRect describes the latest one. The
// bounds are half-open: with neighbours at 10 to 20 and 20 to 30, x = 20 counts for the second
// alone.
bool PointerOnLastControl(const OrvexSlippyMap::ImmediateGui& gui)
{
    if (gui.CurrentEventType() != OrvexSlippyMap::GuiEventType::Repaint)
        return false;
    const OrvexEngine::Rect rect = gui.LastRect();
    const OrvexEngine::Vector2 pointer = gui.MousePosition();
    return pointer.x >= rect.m_XMin && pointer.x < rect.m_XMin + rect.m_Width && pointer.y >= rect.m_YMin &&
           pointer.y < rect.m_YMin + rect.m_Height;
}

// The angle t of the way from 0 to target, taken the short way round.
float LerpAngleFromZero(float target, float t)
{
    // fmod keeps the sign, so a target of -30 goes to 330 and then back to -30; at t = 0.5 the
    // result is -15. A target of 270 becomes -90.
    float difference = std::fmod(target, 360.0F);
    if (difference < 0.0F)
        difference += 360.0F;
    if (difference > 180.0F)
        difference -= 360.0F;
    return difference * std::fmin(std::fmax(t, 0.0F), 1.0F);
}
} // namespace MapToolbarDetail

Kestro::String* MainUIBehaviour::LayerButtonLabel(OrvexSlippyMap::MapBehaviour* map)
{
    namespace Detail = MapToolbarDetail;
    if (!m_LayerList || m_ActiveLayerIndex >= m_LayerList.Count())
        return Kestro::String::New(Detail::kNoLayerLabel);
    OrvexSlippyMap::LayerBehaviour* layer = m_LayerList.GetAt(m_ActiveLayerIndex);
    std::string label = GameObjectOf(layer)->get_name()->ToUTF8();
    // Both comparisons are strict, so a zoom exactly on either limit gets no suffix.
    if (map->get_CurrentZoom() > layer->get_MaxZoom())
        label += Detail::kTooCloseSuffix;
    else if (map->get_CurrentZoom() < layer->get_MinZoom())
        label += Detail::kTooFarSuffix;
    return Kestro::String::New(label);
}

bool MainUIBehaviour::MapToolbarGUI(OrvexSlippyMap::MapBehaviour* map)
{
    namespace Detail = MapToolbarDetail;
    const OrvexSlippyMap::ImmediateGui& gui = OrvexSlippyMap::GetImmediateGui();
    bool tookPointer = false;
    gui.SetScale(OrvexEngine::Vector3{m_GuiScaleX, m_GuiScaleX, 1.0F});
    gui.BeginArea(m_ToolbarArea);
    gui.BeginHorizontal();

    if (gui.RepeatButton(Kestro::String::New(Detail::kZoomInLabel)))
    {
        map->Zoom(1.0F);
        tookPointer = true;
    }
    tookPointer |= Detail::PointerOnLastControl(gui);

    if (gui.Button(Kestro::String::New(Detail::kTiltLabel)))
    {
        // The target is a turn relative to where the camera stands, not an absolute angle: with a
        // tilt angle of 30, successive clicks give 30, then -30.
        m_TiltTarget = m_IsTilted ? -m_TiltAngle : m_TiltAngle;
        m_TiltStartTime = OrvexEngine::Time::get_time();
        m_IsTilted = !m_IsTilted;
    }
    tookPointer |= Detail::PointerOnLastControl(gui);

    if (gui.Button(Kestro::String::New(Detail::kCentreLabel)))
        map->CentreOnLocation();
    tookPointer |= Detail::PointerOnLastControl(gui);

    // The button comes first in the condition so that it is drawn, and keeps its place in the row,
    // even when there is no layer to switch to.
    if (gui.Button(LayerButtonLabel(map)) && m_LayerList && m_LayerList.Count() > 0)
    {
        const std::int32_t count = m_LayerList.Count();
        if (m_ActiveLayerIndex < count)
            GameObjectOf(m_LayerList.GetAt(m_ActiveLayerIndex))->SetActive(false);
        // With four layers, index 3 wraps to 0, and so does an index beyond the list such as 7.
        m_ActiveLayerIndex = m_ActiveLayerIndex + 1 >= count ? 0 : m_ActiveLayerIndex + 1;
        GameObjectOf(m_LayerList.GetAt(m_ActiveLayerIndex))->SetActive(true);
        map->set_IsDirty(true);
    }
    tookPointer |= Detail::PointerOnLastControl(gui);

    if (gui.RepeatButton(Kestro::String::New(Detail::kZoomOutLabel)))
    {
        map->Zoom(-1.0F);
        tookPointer = true;
    }
    tookPointer |= Detail::PointerOnLastControl(gui);

    gui.EndHorizontal();
    gui.EndArea();
    return tookPointer;
}

void MainUIBehaviour::ReportShownTiles()
{
    if (!m_LayerList || m_ActiveLayerIndex < 0 || m_ActiveLayerIndex >= m_LayerList.Count())
        return;
    OrvexSlippyMap::LayerBehaviour* layer = m_LayerList.GetAt(m_ActiveLayerIndex);
    // The class check is what makes the static_cast below valid; other kinds of layer are not
    // reported.
    if (!OrvexEngine::Object::op_Implicit(layer) ||
        !layer->IsInstanceOf(Kestro::ClassOf<OrvexSlippyMap::TileLayerBehaviour*>()))
        return;
    std::int32_t shown = 0;
    auto* tiles = static_cast<OrvexSlippyMap::TileLayerBehaviour*>(layer);
    for (OrvexSlippyMap::TileBehaviour* tile : tiles->m_LiveTiles)
    {
        // One live tile without a texture ends the attempt, so a partly loaded view is not logged.
        // A later frame tries again.
        if (!OrvexEngine::Object::op_Implicit(tile->get_Texture()))
            return;
        ++shown;
    }
    // Remembering the last count keeps this per-frame check from logging the same number over and
    // over.
    if (shown == 0 || shown == m_ReportedTiles)
        return;
    m_ReportedTiles = shown;
    Log("The layer " + GameObjectOf(layer)->get_name()->ToUTF8() + " shows " + std::to_string(shown) + " tiles.");
}

void MainUIBehaviour::Update()
{
    ReportShownTiles();
    // A target of zero means that no tilt is running.
    if (m_TiltTarget == 0.0F)
        return;
    OrvexEngine::Camera* camera = OrvexEngine::Camera::get_main();
    if (!OrvexEngine::Object::op_Implicit(camera))
        return;
    OrvexEngine::Transform* cameraTransform = camera->get_transform();
    // The axis is perpendicular to the camera's up and forward directions. Turning about it leaves
    // it unchanged, so it can be worked out afresh each frame.
    const OrvexEngine::Vector3 axis =
        OrvexEngine::Quaternion::AngleAxis(-90.0F, cameraTransform->get_up()) * cameraTransform->get_forward();
    const float elapsed = OrvexEngine::Time::get_time() - m_TiltStartTime;
    const OrvexEngine::Vector3 origin{0.0F, 0.0F, 0.0F};
    if (elapsed < m_TiltDuration)
    {
        const float angle = MapToolbarDetail::LerpAngleFromZero(m_TiltTarget, elapsed / m_TiltDuration);
        // RotateAround adds to the current pose, so only the part not yet applied is passed: going
        // from 10 to 15 degrees turns by 5.
        cameraTransform->RotateAround(origin, axis, angle - m_TiltApplied);
        m_TiltApplied = angle;
    }
    else
    {
        // The last step applies whatever remains, so the total equals the target however the
        // frames fell.
        cameraTransform->RotateAround(origin, axis, m_TiltTarget - m_TiltApplied);
        m_TiltTarget = 0.0F;
        m_TiltApplied = 0.0F;
        if (OrvexEngine::Object::op_Implicit(m_MapBehaviour))
            m_MapBehaviour->set_IsDirty(true);
    }
    if (OrvexEngine::Object::op_Implicit(m_MapBehaviour))
        m_MapBehaviour->set_HasMoved(true);
}
} // namespace OrvexApp
