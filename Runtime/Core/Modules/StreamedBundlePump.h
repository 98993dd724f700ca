#pragma once
// The frame's step that finishes the streamed asset-bundle downloads whose last byte arrived. The
// web requests live above the player, so they fill this slot (when their first stream registers)
// and the player loop calls it once per frame, before the loading integration; while it is empty
// there is nothing to finish.

typedef void (*StreamedBundlePump)();

void SetStreamedBundlePump(StreamedBundlePump pump);
// Runs the pump when one is set.
void PumpStreamedBundles();
