#pragma once
// The native side of OrvexEngine.TextGenerator's internal calls: the record each generator owns
// (TextGeneratorData), its layout through the engine's text layout, and the copies of its
// vertices, characters and lines into script lists.

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings
// file).
void RegisterOrvexEngineTextGeneratorBindings();
// Frees a generator's record (its finaliser hands this to the main thread).
void ReleaseTextGeneratorRecord(void* record);
