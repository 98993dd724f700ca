#pragma once
// The immediate-mode GUI as the map's callbacks and the application's toolbar draw with it: the
// current event's type and pointer, the GUI matrix, layout areas and groups, labels and buttons.
// The calls go through a table that the GUI's script face installs; until one is installed there is
// no current event (type kNoEvent), controls draw nothing and report no click.
//
//   const ImmediateGui& gui = GetImmediateGui();
//   if (gui.RepeatButton(Kestro::String::New("+"))) map->Zoom(1.0F);

#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Core/VectorMath.h"

#include <cstdint>

namespace OrvexSlippyMap
{
// The event types the map tells apart.
enum class GuiEventType : std::int32_t
{
    NoEvent = -1,
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    Repaint = 7,
    Layout = 8,
};

struct ImmediateGui
{
    GuiEventType (*CurrentEventType)() = [] { return GuiEventType::NoEvent; };
    // The current event's pointer in GUI coordinates (after the GUI matrix).
    OrvexEngine::Vector2 (*MousePosition)() = [] { return OrvexEngine::Vector2{}; };
    // The GUI matrix becomes a scale.
    void (*SetScale)(OrvexEngine::Vector3 scale) = [](OrvexEngine::Vector3) {};
    void (*BeginArea)(OrvexEngine::Rect area) = [](OrvexEngine::Rect) {};
    void (*EndArea)() = [] {};
    void (*BeginHorizontal)() = [] {};
    void (*EndHorizontal)() = [] {};
    void (*BeginVertical)() = [] {};
    void (*EndVertical)() = [] {};
    // Laid out controls filling the group's height; the buttons report a click, the repeat buttons
    // whether they are held in this event.
    void (*Label)(Kestro::String* text) = [](Kestro::String*) {};
    bool (*Button)(Kestro::String* text) = [](Kestro::String*) { return false; };
    bool (*RepeatButton)(Kestro::String* text) = [](Kestro::String*) { return false; };
    // The rectangle of the control laid out last.
    OrvexEngine::Rect (*LastRect)() = [] { return OrvexEngine::Rect{}; };
};

const ImmediateGui& GetImmediateGui();
// Installs the calls (null: back to none). Main thread only.
void SetImmediateGui(const ImmediateGui* gui);
// Whether calls other than the empty ones are installed.
bool HasImmediateGui();
} // namespace OrvexSlippyMap
