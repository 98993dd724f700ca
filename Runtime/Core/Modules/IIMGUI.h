#pragma once
// Interface of the immediate-mode GUI module; the module publishes its IMGUIModule through SetIIMGUI.

class IIMGUI
{
public:
    virtual ~IIMGUI() = 0;
};

inline IIMGUI::~IIMGUI() = default;
