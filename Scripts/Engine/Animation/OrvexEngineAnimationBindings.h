#pragma once
// The internal calls of OrvexEngine.Animation and the dispatch of clip events to script components,
// installed in the animation library when the script runtime is ready (removed at its cleanup).

void RegisterOrvexEngineAnimationBindings();
