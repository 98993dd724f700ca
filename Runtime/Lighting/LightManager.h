#pragma once
// The engine-wide list of live lights and the shared record of one light.
//
// A light component embeds a SceneLight and owns a LightRecord, the reference-counted block of
// derived state that culling jobs and render loops read without touching the component. The list
// does not own its lights: membership means live, and culling does not check activity again.
//
//   LightRecord* record = ORVEX_NEW(LightRecord, kMemRenderer)();
//   SceneLight light;   light.link.record = record;
//   GetLightManager().AddLight(light);
//   for (SceneLight& each : GetLightManager()) ...
//   GetLightManager().RemoveLight(light);
//   ThreadSharedObject::Release(record, kMemRenderer);

#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

namespace Orvex
{
class GameObject;
}

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightBakeOnly = 3,
};

enum LightRenderMode
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};

// A light's lightmapping mode that keeps a baked light lit in real time (mixed).
const int kLightmappingMixed = 1;

// Shared derived state of one light. Written on the main thread between frames, read by culling
// jobs during a frame; every culled light holds one reference.
class LightRecord : public ThreadSharedObject
{
public:
    // Identifies the light in a camera's shadow-map cache; differs between live lights.
    SInt32 key = 0;
    ColorRGBA color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    // Bit n set: the light affects layer n.
    UInt32 cullingMask = 0xFFFFFFFFU;
    SInt32 type = kLightPoint;
    float intensity = 1.0F;
    float range = 10.0F;
    float spotAngle = 30.0F;
    // World size of one tile of a directional light's cookie.
    float cookieSize = 10.0F;
    // cot(spotAngle / 2): the cone's half-width at the range is range / spotCotangent.
    float spotCotangent = 1.0F;
    // A spot light's bounding sphere has radius range * spotSphereFactor around its position.
    float spotSphereFactor = 1.0F;
    SInt32 renderMode = kLightRenderAuto;
    SInt32 lightmappingMode = 0;
    bool hasCookie = false;
    bool drawHalo = false;
    bool baked = false;
    SInt32 flareInstanceID = 0;
    SInt32 cookieInstanceID = 0;
    // 0 casts no shadows.
    SInt32 shadowType = 0;
    SInt32 shadowResolution = -1;
    float shadowStrength = 1.0F;
    float shadowBias = 0.05F;
    float shadowNormalBias = 0.4F;
    float shadowNearPlane = 0.2F;

    // The vertex-light block: position (forward axis for a directional light), spot direction,
    // final colour (colour and intensity combined) and (range, quadratic term, spot angle,
    // directional flag as an int32 bit pattern).
    Vector4f vertexPosition = Vector4f(0.0F, 0.0F, 0.0F, 1.0F);
    Vector4f spotDirection = Vector4f(0.0F, 0.0F, 1.0F, 0.0F);
    ColorRGBA finalColor = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    Vector4f rangeParameters = Vector4f(10.0F, 0.25F, 30.0F, 0.0F);
    // The colour of the light folded into spherical harmonics.
    ColorRGBA shColor = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    // Column 3 is the world position, column 2 the forward axis (the direction a directional
    // light shines along).
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;

    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
    Vector3f GetForward() const { return localToWorld.GetAxisZ(); }

    // Derives the final colour, spherical-harmonics colour, spot terms, vertex-light block and
    // inverse matrix from the authored fields and localToWorld (what a light component does
    // whenever one of them changes).
    void UpdateDerivedState();
};

// The list link a light component embeds: previous, next, then the component's record.
struct LightListLink
{
    LightListLink* previous = nullptr;
    LightListLink* next = nullptr;
    LightRecord* record = nullptr;
};

// What lighting reads of a light component. The link comes first so that a walk of the list
// reaches the light without a lookup.
struct SceneLight
{
    LightListLink link;
    // Context of log messages about the light.
    SInt32 instanceID = 0;
    Orvex::GameObject* gameObject = nullptr;
    bool enabled = true;
    // 0: no halo registered.
    int haloHandle = 0;
    // -1: no flare registered.
    int flareHandle = -1;

    LightRecord& GetRecord() const { return *link.record; }
};

class LightManager
{
public:
    class Iterator
    {
    public:
        explicit Iterator(LightListLink* link) : m_Link(link) {}
        SceneLight& operator*() const { return *reinterpret_cast<SceneLight*>(m_Link); }
        Iterator& operator++()
        {
            m_Link = m_Link->next;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_Link != other.m_Link; }

    private:
        LightListLink* m_Link;
    };

    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Appends a light that became live; a light already listed is left where it is.
    void AddLight(SceneLight& light);
    // Takes a light out; one not listed is ignored.
    void RemoveLight(SceneLight& light);
    bool IsEmpty() const { return m_Head->next == m_Head; }
    int GetLightCount() const;

    Iterator begin() const { return Iterator(m_Head->next); }
    Iterator end() const { return Iterator(m_Head); }

    // The most important directional light, or null. onlyUsable also asks every candidate to be
    // usable for all layers.
    SceneLight* FindMainLight(bool onlyUsable) const;

private:
    // The sentinel of the circular list: an empty list links it to itself.
    LightListLink* m_Head;
};

// Never null between the runtime's initialisation and its cleanup.
LightManager& GetLightManager();
LightManager* PeekLightManager();
void CreateLightManager();
void DestroyLightManager();

// intensity * (0.3 R + 0.59 G + 0.11 B), times 16 for a shadow-casting light.
float LightImportance(const LightRecord& record);
// The same without the shadow factor.
float LightImportanceWithoutShadows(const LightRecord& record);
// The light can light something on a layer of layerMask in real time (-1: every layer).
bool IsLightUsable(const LightRecord& record, UInt32 layerMask);
bool LightHasValidSize(const LightRecord& record);
// Index of the most important light that is not in render mode 2; ties keep the earlier light;
// -1 when there is none.
int FindMostImportantLight(SceneLight* const* lights, int count);
