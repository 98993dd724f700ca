#pragma once
// The immediate-mode GUI's internal calls (registered from this library's bindings file) and the
// releases the script classes' finalisers hand to the main thread.

void RegisterOrvexEngineIMGUIBindings();
void ReleaseEventRecord(void* record);
void ReleaseStyleRecord(void* record);
void ReleaseStyleStateRecord(void* record);
