#pragma once
// Interface of the immediate-mode GUI module; the module publishes its IMGUIModule through SetIIMGUI.

namespace Kestro
{
class Class;
}

class IIMGUI
{
public:
    virtual ~IIMGUI() = 0;

    // The script class of GUI styles, whose fields script serialization moves through the module's
    // style record; null when the module has none.
    virtual Kestro::Class* GetGUIStyleClass() { return nullptr; }
};

inline IIMGUI::~IIMGUI() = default;
