#pragma once
// Runtime start-up and shutdown of the shader name registries (registered at order 0): the
// keyword registry with its built-in keywords, then the tag registry with its built-in tags.
// Cleanup destroys both; their ids start afresh at the next start-up.

void InitializeShaderNameRegistries();
void CleanupShaderNameRegistries();
