#pragma once
// Shells of the engine classes whose own subsystems are not built yet: each has its fixed class ID,
// name, base class and factory, and nothing else. They are made from the engine class list
// (EngineClassList.h, kind Shell or AbstractShell); a subsystem that builds one of these classes
// marks it Real there and defines it in its own place.

#include "Runtime/Objects/BaseClasses/EditorExtension.h"
#include "Runtime/Objects/BaseClasses/EngineClassList.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/Objects/GameObject/Component.h"

#define ORVEX_CLASS_SHELL(Namespace, ClassName, BaseClass)               \
    ORVEX_NAMESPACE_BEGIN_##Namespace class ClassName : public BaseClass \
    {                                                                    \
        ORVEX_DECLARE_OBJECT_CLASS(ClassName, BaseClass)                 \
        explicit ClassName(MemoryLabel label) : BaseClass(label) {}      \
    };                                                                   \
    ORVEX_NAMESPACE_END_##Namespace
#define ORVEX_CLASS_SHELL_Real(Namespace, ClassName, BaseClass)
#define ORVEX_CLASS_SHELL_Root(Namespace, ClassName, BaseClass)
#define ORVEX_CLASS_SHELL_Shell(Namespace, ClassName, BaseClass) ORVEX_CLASS_SHELL(Namespace, ClassName, BaseClass)
#define ORVEX_CLASS_SHELL_AbstractShell(Namespace, ClassName, BaseClass) \
    ORVEX_CLASS_SHELL(Namespace, ClassName, BaseClass)
#define ORVEX_DECLARE_CLASS_SHELL(id, name, ns, base, library, kind, slot) ORVEX_CLASS_SHELL_##kind(ns, name, base)

// The list names bases from any namespace; shells derive from one another in list order.
ORVEX_ENGINE_CLASSES(ORVEX_DECLARE_CLASS_SHELL)

#undef ORVEX_DECLARE_CLASS_SHELL
#undef ORVEX_CLASS_SHELL
#undef ORVEX_CLASS_SHELL_Real
#undef ORVEX_CLASS_SHELL_Root
#undef ORVEX_CLASS_SHELL_Shell
#undef ORVEX_CLASS_SHELL_AbstractShell
