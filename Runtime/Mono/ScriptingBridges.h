#pragma once
// The bridge's implementations of what the object model asks of the script runtime
// (IScriptingObjectBridge, IScriptingThreadBridge, IScriptingLivenessBridge), installed while the
// runtime runs.

void InstallScriptingBridges();
void RemoveScriptingBridges();
