/*
 * Expands the engine class list into class implementations for the shells the header declares,
 * with each entry's kind selecting the macro.
 */
#include "Runtime/Objects/Shells/EngineClassShells.h"

// Empty, yet needed: the kind is pasted into a macro name, so Real entries must expand to nothing
// here.
#define ORVEX_IMPLEMENT_SHELL_Real(name, qualified)
#define ORVEX_IMPLEMENT_SHELL_Root(name, qualified)
#define ORVEX_IMPLEMENT_SHELL_Shell(name, qualified) ORVEX_IMPLEMENT_CLASS(name, qualified, nullptr, nullptr, nullptr)
#define ORVEX_IMPLEMENT_SHELL_AbstractShell(name, qualified) \
    ORVEX_IMPLEMENT_ABSTRACT_CLASS(name, qualified, nullptr, nullptr, nullptr)
#define ORVEX_IMPLEMENT_CLASS_SHELL(id, name, ns, base, library, kind, slot) \
    ORVEX_IMPLEMENT_SHELL_##kind(name, ORVEX_CLASS_IN_##ns(name))

ORVEX_ENGINE_CLASSES(ORVEX_IMPLEMENT_CLASS_SHELL)
