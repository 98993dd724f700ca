#pragma once
// The fixed class IDs of the engine's classes (EngineClassList.h). They are stored in serialized
// files and in every object's packed word, so a value never changes once given out. Every ID is
// below kClassIDSlotCount (the derivation matrix's dimension).
//   if (IsDerivedFromClassID(object->GetClassID(), ClassID(Renderer))) ...

#include "Runtime/Objects/BaseClasses/EngineClassList.h"

enum ClassIDType : int
{
    CLASS_Undefined = -1,
#define ORVEX_CLASS_ID_ENTRY(id, name, ...) CLASS_##name = id,
    ORVEX_ENGINE_CLASSES(ORVEX_CLASS_ID_ENTRY)
#undef ORVEX_CLASS_ID_ENTRY
};

// Class IDs take part in the derivation matrix only below this bound.
enum
{
    kClassIDSlotCount = 327
};

#define ClassID(name) CLASS_##name

#define ORVEX_CHECK_CLASS_ID_BOUND(id, name, ...) static_assert(id < kClassIDSlotCount, #name "'s ID is too large");
ORVEX_ENGINE_CLASSES(ORVEX_CHECK_CLASS_ID_BOUND)
#undef ORVEX_CHECK_CLASS_ID_BOUND
