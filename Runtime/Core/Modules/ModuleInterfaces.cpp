/*
 * Holds one process-wide pointer per optional module interface, each read and written by a getter
 * and setter that the macro below generates. A slot does not own its object, so the publisher has
 * to set null before that object dies; a second set simply replaces the first. The deleter for GUI
 * control lists is kept apart from the IIMGUI slot, so clearing that slot does not stop lists from
 * being freed.
 */
#include "Runtime/Core/Modules/ModuleInterfaces.h"

#include "Runtime/Core/Modules/IIMGUI.h"

// Zero-initialised storage: every slot is null from program load, before any static constructor.
#define ORVEX_MODULE_INTERFACE_SLOT(Type, Name) \
    static constinit Type* s_##Name = nullptr;  \
    Type* Get##Name()                           \
    {                                           \
        return s_##Name;                        \
    }                                           \
    void Set##Name(Type* object)                \
    {                                           \
        s_##Name = object;                      \
    }

ORVEX_MODULE_INTERFACE_SLOT(IPhysics, IPhysics)
ORVEX_MODULE_INTERFACE_SLOT(IPhysics2D, IPhysics2D)
ORVEX_MODULE_INTERFACE_SLOT(IRaycast, IRaycast)
ORVEX_MODULE_INTERFACE_SLOT(IAudio, IAudio)
ORVEX_MODULE_INTERFACE_SLOT(IAnimation, IAnimation)
ORVEX_MODULE_INTERFACE_SLOT(IAnimationStateNetworkProvider, IAnimationStateNetworkProvider)
ORVEX_MODULE_INTERFACE_SLOT(TextRendering::ITextRendering, ITextRendering)
ORVEX_MODULE_INTERFACE_SLOT(IIMGUI, IIMGUI)
ORVEX_MODULE_INTERFACE_SLOT(IEnlighten, IEnlighten)

#undef ORVEX_MODULE_INTERFACE_SLOT

AbsentModuleInterfaceA* GetAbsentModuleInterfaceA()
{
    return nullptr;
}
AbsentModuleInterfaceB* GetAbsentModuleInterfaceB()
{
    return nullptr;
}
AbsentModuleInterfaceC* GetAbsentModuleInterfaceC()
{
    return nullptr;
}
AbsentModuleInterfaceD* GetAbsentModuleInterfaceD()
{
    return nullptr;
}
AbsentModuleInterfaceE* GetAbsentModuleInterfaceE()
{
    return nullptr;
}
AbsentModuleInterfaceF* GetAbsentModuleInterfaceF()
{
    return nullptr;
}

int ResolvePauseWithVRDevice(int requestedPause)
{
    // With a device present its answers (active, present, may resume) would decide; there is none.
    return requestedPause;
}

namespace ModuleInterfacesDetail
{
// ControlIDList is only declared here, and deleting an incomplete type would not run its
// destructor, so freeing goes through a function supplied by code that knows the type.
typedef void (*GUIControlListDeleter)(ControlIDList* list);
constinit GUIControlListDeleter s_GUIControlListDeleter = nullptr;
}

void SetGUIControlListDeleter(void (*deleter)(ControlIDList* list))
{
    ModuleInterfacesDetail::s_GUIControlListDeleter = deleter;
}

// Until a deleter has been set, this does nothing even for a non-null list.
void DestroyGUIControlList(ControlIDList* list)
{
    if (list != nullptr && ModuleInterfacesDetail::s_GUIControlListDeleter != nullptr)
        ModuleInterfacesDetail::s_GUIControlListDeleter(list);
}
