#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/EngineClassList.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"

// Every engine class of the list but Object (registered through the classes derived from it). A
// class whose library the program does not link has no registration function: its weak reference
// is null and the class stays unregistered.
#define ORVEX_REGISTERED_CLASS_Real(name) ORVEX_REGISTERED_CLASS(name)
#define ORVEX_REGISTERED_CLASS_Shell(name) ORVEX_REGISTERED_CLASS(name)
#define ORVEX_REGISTERED_CLASS_AbstractShell(name) ORVEX_REGISTERED_CLASS(name)
#define ORVEX_REGISTERED_CLASS_Root(name)
#define ORVEX_FOR_REGISTERED_CLASS(id, name, ns, base, library, kind, slot) ORVEX_REGISTERED_CLASS_##kind(name)

#define ORVEX_REGISTERED_CLASS(name) void RegisterClass_##name() __attribute__((weak));
ORVEX_ENGINE_CLASSES(ORVEX_FOR_REGISTERED_CLASS)
#undef ORVEX_REGISTERED_CLASS

void RegisterAllClasses()
{
#define ORVEX_REGISTERED_CLASS(name)     \
    if (RegisterClass_##name != nullptr) \
        RegisterClass_##name();
    ORVEX_ENGINE_CLASSES(ORVEX_FOR_REGISTERED_CLASS)
#undef ORVEX_REGISTERED_CLASS
}

void InitializeObjectModel()
{
    RegisterAllClasses();
    CallClassRegisterCallbacks();
    MessageRegistry::Create();
}

void InitializeObjectModelGraphics()
{
    CallClassPostInitCallbacks();
    MessageRegistry::Build();
}
