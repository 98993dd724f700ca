#pragma once
// The renderer services cloth uses (Runtime/Physics/ClothRendererServices.h), over the skinned mesh
// renderers: a cloth finds the renderer of its transform and links itself to it, and the
// before-rendering stage runs the cloth pass of the skinning update and the cloth vertices' upload.

void InstallPlayerClothRenderers();
void UninstallPlayerClothRenderers();
