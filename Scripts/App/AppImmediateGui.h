#pragma once
// The map's view of the immediate-mode GUI in the application: the current event's type and
// pointer come from the GUI's script face (OrvexEngine.Event), so that the map's GUI pass hands
// its input callback the frame's events. The map draws no controls through it: its toolbar and
// panels are the component UI's.
//
//   InstallAppImmediateGui();   // the scene set-up, before the map's first GUI pass

namespace OrvexApp
{
void InstallAppImmediateGui();
} // namespace OrvexApp
