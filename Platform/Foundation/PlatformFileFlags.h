#pragma once
// Platform file flags. The one flag this platform keeps is "excluded from backup" (bits 1 and 8),
// stored as the extended attribute "user.orvex.exclude-from-backup" so that backup tools can skip
// the file.

#include "Runtime/Core/Kernel/BaseTypes.h"

// Nothing happens (true) unless the mask holds bit 1 or 8. When the mask holds 8, or the value
// holds 1 or 8, the backup exclusion is set (value has 1 or 8) or cleared (it has neither) and the
// answer is whether that worked; otherwise the answer is true.
bool SetPlatformFileFlags(const char* path, UInt32 mask, UInt32 value);

// True when the backup-exclusion attribute was set (exclude) or is gone (not exclude).
bool SetExcludeFromBackup(const char* path, bool exclude);
