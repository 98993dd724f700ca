/*
 * Decides from an entry's name and kind whether the filter flags drop it from a listing, trying
 * the hidden/visible flag first and the name patterns after it.
 */
#include "Runtime/Core/Files/FileTypes.h"

#include "Runtime/Core/Strings/StringUtility.h"

#include <cstring>

bool IsExcludedByEnumerationFilter(const char* name, bool isDirectory, bool isHidden, UInt32 filter)
{
    if (filter == 0)
        return false;
    UInt32 kindFlag = isDirectory ? (isHidden ? kEnumerateSkipHiddenDirectories : kEnumerateSkipVisibleDirectories)
                                  : (isHidden ? kEnumerateSkipHiddenFiles : kEnumerateSkipVisibleFiles);
    if ((filter & kindFlag) != 0)
        return true;

    size_t length = std::strlen(name);
    if ((filter & kEnumerateSkipIgnoredNames) != 0)
    {
        // The length test guards an empty name, for which length - 1 would wrap around.
        if (name[0] == '.' || StrICmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    if ((filter & kEnumerateSkipTemporaryFiles) != 0 && !isDirectory &&
        EndsWithCaseInsensitive(name, length, ".tmp", 4))
        return true;
    return false;
}
