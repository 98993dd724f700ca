/*
 * Fills the map's ImmediateGui table with two functions that read the GUI's current event each
 * time they are called, and installs it. Both handle the case of no current event: the type is
 * then NoEvent and the pointer position a default Vector2.
 */
#include "Scripts/App/AppImmediateGui.h"

#include "Scripts/Engine/IMGUI/IMGUIScriptClasses.h"
#include "Scripts/Map/ImmediateGui.h"

namespace OrvexApp
{
namespace AppImmediateGuiDetail
{
OrvexSlippyMap::GuiEventType CurrentEventType()
{
    OrvexEngine::Event* current = OrvexEngine::Event::get_current();
    // The map's event numbers are the GUI's.
    return current != nullptr ? static_cast<OrvexSlippyMap::GuiEventType>(current->get_type())
                              : OrvexSlippyMap::GuiEventType::NoEvent;
}

OrvexEngine::Vector2 MousePosition()
{
    OrvexEngine::Event* current = OrvexEngine::Event::get_current();
    return current != nullptr ? current->get_mousePosition() : OrvexEngine::Vector2{};
}

OrvexSlippyMap::ImmediateGui MakeGui()
{
    OrvexSlippyMap::ImmediateGui gui;
    gui.CurrentEventType = &CurrentEventType;
    gui.MousePosition = &MousePosition;
    return gui;
}
} // namespace AppImmediateGuiDetail

void InstallAppImmediateGui()
{
    // Static because SetImmediateGui is handed its address. It is built on the first call, and
    // later calls install the same table again.
    static const OrvexSlippyMap::ImmediateGui s_Gui = AppImmediateGuiDetail::MakeGui();
    OrvexSlippyMap::SetImmediateGui(&s_Gui);
}
} // namespace OrvexApp
