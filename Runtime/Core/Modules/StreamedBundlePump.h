#pragma once
// The frame's step that finishes the streamed asset-bundle downloads whose last byte arrived. The
// web requests fill this slot when their first stream registers (and empty it when their registry
// goes); the player loop calls it once per frame, before the loading integration, and needs to know
// nothing of the web requests. While it is empty there is nothing to finish.

typedef void (*StreamedBundlePump)();

void SetStreamedBundlePump(StreamedBundlePump pump);
// Runs the pump when one is set.
void PumpStreamedBundles();
