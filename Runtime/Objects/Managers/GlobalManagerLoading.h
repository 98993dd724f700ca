#pragma once
// The start-up loading of the global managers into the manager table, in two steps. The managers
// lie in "globalgamemanagers", each under local identifier slot + 1; the assets they refer to in
// "globalgamemanagers.assets", listed by its PreloadData at local identifier 1.
//   std::string error;
//   LoadGlobalManagersNoGraphics(error, "globalgamemanagers");          // first start-up phase
//   LoadGlobalManagersWithGraphics(error, "globalgamemanagers", "globalgamemanagers.assets",
//                                  kAllGlobalManagerSlots);              // graphics start-up
// Both report failure through the error text (empty on success); the player ends its start-up
// on a non-empty one.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

enum : UInt32
{
    kAllGlobalManagerSlots = 0xFFFFFFFFu
};

// Loads the six managers the engine needs before graphics start-up, in this order: player settings
// (slot 0), input manager (1), build settings (10), graphics settings (6), quality settings (11)
// and the runtime-initialize-on-load manager (19). A missing manager, or one not of its slot's
// class, stops the load with "Failed to load <class> (internal index #<slot>)..." and leaves that
// slot empty.
void LoadGlobalManagersNoGraphics(std::string& error, const char* managersFile);

// Loads every other global manager of the slots selected by the mask whose class this system
// registers (an absent one leaves its slot empty; one of another class is reported and leaves it
// empty), then the assets file's PreloadData and the assets it lists, then the whole assets file.
// Afterwards runtime instance IDs continue below -10000 and file instance IDs from 10000.
void LoadGlobalManagersWithGraphics(std::string& error, const char* managersFile, const char* assetsFile,
                                    UInt32 slotMask);
