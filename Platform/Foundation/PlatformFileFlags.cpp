/*
 * Maps flag bits to one extended attribute: SetPlatformFileFlags decides whether to act, and
 * SetExcludeFromBackup sets or removes the attribute.
 */
#include "Platform/Foundation/PlatformFileFlags.h"

#include <cerrno>
#include <sys/xattr.h>

namespace
{
const char kExcludeFromBackupAttribute[] = "user.orvex.exclude-from-backup";
const UInt32 kExcludeFromBackupBits = 1 | 8;
}

bool SetExcludeFromBackup(const char* path, bool exclude)
{
    // Flags 0 creates or replaces, so excluding twice succeeds.
    if (exclude)
        return setxattr(path, kExcludeFromBackupAttribute, "1", 1, 0) == 0;
    // ENODATA means there was nothing to remove.
    return removexattr(path, kExcludeFromBackupAttribute) == 0 || errno == ENODATA;
}

bool SetPlatformFileFlags(const char* path, UInt32 mask, UInt32 value)
{
    if ((mask & kExcludeFromBackupBits) == 0)
        return true;
    if ((mask & 8) != 0 || (value & kExcludeFromBackupBits) != 0)
        return SetExcludeFromBackup(path, (value & kExcludeFromBackupBits) != 0);
    return true;
}
