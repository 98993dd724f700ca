#pragma once
// The immediate-mode GUI module: the one IMGUIModule, published as the engine's IIMGUI while the
// module runs (engine initialisation to clean-up), with the GUI manager, the eight GUI states and
// the two player-loop stages. Linking the library registers the module.

#include "Runtime/Core/Modules/IIMGUI.h"

class IMGUIModule : public IIMGUI
{
public:
    Kestro::Class* GetGUIStyleClass() override;
    bool CallOnGUI(int displayIndex, ControlIDList& controlList, int layoutFlag, int mode, Kestro::Method* onGUI,
                   SInt32 instanceID) override;
    void AddGUIObject(IMGUIObjectNode& node) override;
    UInt32 GetGUITargetDisplays(Kestro::Class* scriptClass) override;
    ControlIDList* CreateControlIDList() override;
};

// Creates the module object, publishes it, then the GUI manager.
void IMGUIModuleStart();
// The GUI manager goes, then the module object; the published interface is cleared.
void IMGUIModuleShutdown();
// Puts both on the engine's module lists.
void RegisterIMGUIModule();
