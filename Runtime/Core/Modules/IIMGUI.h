#pragma once
// Interface of the immediate-mode GUI module; the module publishes its IMGUIModule through SetIIMGUI.
// Behaviours whose scripts have OnGUI link their GUI node into the module's object list while they
// are enabled; the module calls them back through IMGUIBehaviour for every GUI event.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/List.h"

namespace Kestro
{
class Class;
class Method;
}

class ControlIDList;

// What the GUI needs of a behaviour with OnGUI.
class IMGUIBehaviour
{
public:
    // Runs the behaviour's OnGUI for the current event of the display; true when the event ended
    // used.
    virtual bool CallGUI(int layoutFlag, int mode, int displayIndex) = 0;
    virtual bool UsesGUILayout() const = 0;
    // Bit n: the behaviour draws on display n.
    virtual UInt32 GetGUIDisplayMask() const = 0;
    // The behaviour's control list, made on first use (through the module).
    virtual ControlIDList& GetGUIControlList() = 0;

protected:
    ~IMGUIBehaviour() = default;
};

typedef ListNode<IMGUIBehaviour> IMGUIObjectNode;

class IIMGUI
{
public:
    virtual ~IIMGUI() = 0;

    // The script class of GUI styles, whose fields script serialization moves through the module's
    // style record; null when the module has none.
    virtual Kestro::Class* GetGUIStyleClass() { return nullptr; }

    // One OnGUI pass of the behaviour of the instance ID on the display; true when the event ended
    // used.
    virtual bool CallOnGUI(int displayIndex, ControlIDList& controlList, int layoutFlag, int mode,
                           Kestro::Method* onGUI, SInt32 instanceID)
    {
        return false;
    }
    // Links the node at the back of the GUI's object list.
    virtual void AddGUIObject(IMGUIObjectNode& node) {}
    // The display mask of the class's OnGUI; 1 when it says none.
    virtual UInt32 GetGUITargetDisplays(Kestro::Class* scriptClass) { return 1; }
    // A new control list for a behaviour (freed with DestroyGUIControlList).
    virtual ControlIDList* CreateControlIDList() { return nullptr; }
};

inline IIMGUI::~IIMGUI() = default;

// Frees a control list made by the module; the module leaves its deleter behind, so lists
// outliving the module are still freed. Null does nothing.
void DestroyGUIControlList(ControlIDList* list);
// Set once by the module.
void SetGUIControlListDeleter(void (*deleter)(ControlIDList* list));
