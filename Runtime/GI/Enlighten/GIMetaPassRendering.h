#pragma once
// The albedo and emission images of a GI system rendered on the graphics device: every renderer of
// the system drawn with the "Meta" pass of its materials into an offscreen target, positioned by
// its lightmap UVs, read back, then dilated and halved on the CPU. Also the lookups of renderers and
// lights by instance ID the GI code shares. Main thread only.
//
//   AlbedoRendererRecord records[] = {{renderer->GetInstanceID(), st, Vector4f(1, 1, 0, 0)}};
//   RenderAlbedo(2 * w, 2 * h, records, 1, albedo, 1, 1, kGIMetaAlbedo, 1, chartIds);

#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Vector4.h"

class Object;
class RasterImage;
class RenderSettings;
namespace Orvex
{
class Material;
}

struct AlbedoRendererRecord
{
    SInt32 instanceID;
    Vector4f lightmapST; // scale x, scale y, offset x, offset y inside the system's layout
    Vector4f terrainST;
};

// False with "Error: Global Illumination requires a graphics device to render albedo." without a
// device (or with the null device); the destination holds the finished image otherwise.
bool RenderAlbedo(int width, int height, const AlbedoRendererRecord* renderers, int count, UInt8* destination,
                  int downsampleCount, int dilationCount, int flags, int postProcess, const SInt32* chartIds);
bool RenderEmission(int width, int height, const AlbedoRendererRecord* renderers, int count, UInt8* destination,
                    int downsampleCount, int dilationCount, int flags, int postProcess, const SInt32* chartIds);
// Mode 0 albedo, 1 emission: the RGBA8 read-back of width x height (first row at the bottom).
bool RenderMetaPassImage(int mode, int width, int height, const AlbedoRendererRecord* renderers, int count, int flags,
                         RasterImage& image);
void DrawMetaPass(int flags, const AlbedoRendererRecord* renderers, int count, int mode);
// With postProcess 1 dilated and halved into the destination, else copied as it is.
void FinishMetaImage(const RasterImage& image, UInt8* destination, int downsampleCount, int dilationCount,
                     int postProcess, const SInt32* chartIds);

// The index of the last pass of the material's active sub-shader whose light mode is Meta; -1.
int FindMetaPass(const Orvex::Material& material);

// Loaded objects only (nothing is loaded); the restricted ones answer only objects of exactly
// that class.
Object* FindObjectByInstanceID(SInt32 instanceID);
Object* FindMeshRendererByInstanceID(SInt32 instanceID);
Object* FindTerrainByInstanceID(SInt32 instanceID);
Object* FindLightByInstanceID(SInt32 instanceID);

// The GI runtime's albedo render function: the system's renderers from the lightmap settings' GI
// scene mapping rendered at twice the size, dilated once within the system's charts and halved.
bool RenderSystemAlbedoWithMetaPass(const Hash128& systemGuid, int width, int height, UInt8* albedo, UInt8* emission,
                                    bool renderEmission);

// The skybox rendered into six resolution x resolution cube faces (+X, -X, +Y, -Y, +Z, -Z) of
// linear float4 colours, scaled by the ambient intensity; false without a device that can render
// to textures.
bool CaptureSkyboxEnvironment(Orvex::Material& skybox, const RenderSettings& settings, int resolution, float* buffer);
