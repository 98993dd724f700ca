#pragma once
// The internal calls of OrvexEngine.CullingGroup over the engine's culling groups, and the event
// sink that hands each group's state changes to its script object.
void RegisterOrvexEngineCullingGroupBindings();
