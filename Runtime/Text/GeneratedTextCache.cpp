#include "Runtime/Text/GeneratedTextCache.h"

// The text layout has not landed yet: no text is cached, so there is nothing to delete.
void FlushGeneratedTexts() {}

void ExpireGeneratedTexts() {}
