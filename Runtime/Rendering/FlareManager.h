#pragma once
// Lens flares: textured elements spread along the line from a light's place on the screen through
// the screen centre. The manager keeps one record per flare source (filled by the lights), one
// visibility value per flare and per camera with an enabled flare layer, and the material of
// "Hidden/Internal-Flare". When such a camera has rendered, RenderFlares fades each flare towards
// on-screen and unoccluded (or off) and draws the visible ones as camera-facing quads.
//
//   FlareManager& flares = GetFlareManager();
//   const int slot = flares.AddFlare();
//   flares.UpdateFlare(slot, flareID, position, false, 1.0F, color, 3.0F, 1 << layer, 6);
//   flares.RenderFlares();   // camera rendering, for the render manager's current camera
//   flares.RemoveFlare(slot);
//
// Flare assets are found by instance ID among those registered with RegisterFlareAsset: the flare
// asset class is not part of the engine yet, so whoever holds a flare's data registers it.
//
// Main thread only; visibility and vertex jobs run on the job workers and are waited for.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

#include <map>

class Camera;

// One textured element of a flare.
struct FlareElement
{
    SInt32 imageIndex = 0;
    // Along the line from the flare (0) through the screen centre (1) and beyond.
    float position = 0.0F;
    float size = 10.0F;
    ColorRGBA color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    UInt8 useLightColor = 1;
    UInt8 rotate = 0;
    UInt8 zoom = 0;
    UInt8 fade = 1;
};

// What the flare code reads of a flare asset.
struct FlareAsset
{
    dynamic_array<FlareElement> elements{kMemRenderer};
    // The texture the elements' images come from (instance ID).
    SInt32 texture = 0;
    // 0 one large image and smaller ones, 1 a mixed layout, 2 and above grids of (layout - 1)^2.
    int textureLayout = 0;
    bool useFog = false;
};

// Registers (or with null forgets) the flare asset of an instance ID; the asset must outlive its
// registration.
void RegisterFlareAsset(SInt32 instanceID, const FlareAsset* asset);
const FlareAsset* FindFlareAsset(SInt32 instanceID);

// One flare source.
struct FlareRecord
{
    ColorRGBA color = ColorRGBA(0.0F, 0.0F, 0.0F, 0.0F);
    // The world position, or for a directional flare the direction its light travels.
    Vector3f position = Vector3f::zero;
    SInt32 flare = 0;
    // The light's layer bit; drawing does not filter by it.
    SInt32 layers = -1;
    // Layers the occlusion ray ignores.
    SInt32 ignoreLayers = -1;
    float brightness = 0.0F;
    float fadeSpeed = 3.0F;
    bool directional = false;
    bool used = true;
};

// The flare vertex: position, 8-bit colour, one texture coordinate (24 bytes).
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "flare vertices are 24 bytes");

// One element as the vertex job draws it.
struct FlareElementDraw
{
    FlareElement element;
    float brightness;
    ColorRGBA color;
    int textureLayout;
    Vector3f cameraSpacePosition;
    float halfTexelU, halfTexelV;
};

class FlareManager
{
public:
    enum
    {
        // Flares whose visibility one job updates.
        kFlaresPerVisibilityJob = 10,
        // Elements one vertex job writes; all elements of one flare go into one job.
        kElementsPerVertexJob = 64,
    };

    FlareManager();
    ~FlareManager();
    FlareManager(const FlareManager&) = delete;
    FlareManager& operator=(const FlareManager&) = delete;

    // Reuses the first unused slot (its visibility 0 for every camera), else appends one.
    int AddFlare();
    void UpdateFlare(int slot, SInt32 flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBA& color, float fadeSpeed, int layers, int ignoreLayers);
    // The slot's values stay until it is reused.
    void RemoveFlare(int slot);

    // The camera's visibility values start (again) at 0 for every slot.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Updates the render manager's current camera's visibilities and draws its visible flares.
    void RenderFlares();
    // The fading step of RenderFlares for one camera (nothing for a camera without values).
    void UpdateVisibility(Camera& camera);

    const dynamic_array<FlareRecord>& GetFlares() const { return m_Flares; }
    // -1 when the camera has no values or the slot does not exist.
    float GetVisibility(const Camera& camera, int slot) const;
    bool HasCamera(const Camera& camera) const;
    // Draw calls of the last RenderFlares.
    int GetLastDrawCount() const { return m_LastDrawCount; }

    // Four vertices of one element, as the vertex jobs write them; linearColors converts the
    // colour to linear space.
    static void WriteElementVertices(const FlareElementDraw& draw, bool linearColors, FlareVertex* out);
    // The texture rectangle (umin, vmin, umax, vmax) of an image of a layout.
    static void GetImageRect(int layout, int image, float halfTexelU, float halfTexelV, float rect[4]);

private:
    std::map<SInt32, dynamic_array<float>> m_Visibility; // by camera instance ID
    dynamic_array<FlareRecord> m_Flares;
    SInt32 m_Material;
    int m_LastDrawCount;
};

// Created on first use, destroyed at the runtime's cleanup.
FlareManager& GetFlareManager();
FlareManager* PeekFlareManager();
