#pragma once
// Level-of-detail selection: the runtime records of every LOD group and, per camera, which of a
// group's levels are drawn (a state byte, bit i for level i; two adjacent bits while cross-fading)
// and the fade between them. Culling asks for a camera's states once per cull and rejects the
// renderers of other levels; the visible-renderer records take each renderer's fade from
// ComputeLODFade.
//
//   LODDataRecord record;
//   GetLODGroupManager().UpdateForCamera(record, parameters, camera, deltaTime);
//   bool drawn = (record.states[group] & rendererMask) != 0;
//
// Main thread only; culling jobs read a camera's arrays until its culling finished.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
struct LODDataRecord;
struct LODParameters;

// Fade parameters of a level other than a plain cross-fade width (bit patterns of the float).
enum LODFadeModeBits : UInt32
{
    kLODFadePercentage = 0x80000000, // -0.0
    kLODFadeAnimated = 0x80000001,
    kLODFadeAnimatedBothWays = 0x80000003,
};

const int kMaximumLODLevels = 8;

struct LODGroupRecord
{
    Vector3f worldReferencePoint = Vector3f::zero;
    float levelZeroStartDistance = 0.0F;
    float cullDistance = 0.0F;
    int levelCount = 0;
    float levelEndDistances[kMaximumLODLevels] = {};
    float levelFadeParameters[kMaximumLODLevels] = {};
    UInt32 reserved = 0;
    int forcedState = 0;
};

struct LODCameraData
{
    explicit LODCameraData(const Camera* camera);

    const Camera* camera;
    double lastComputation;
    dynamic_array<UInt8> states;
    dynamic_array<float> fades;
};

class LODGroupManager
{
public:
    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    int GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }

    // --- Groups (entry 0 is reserved: renderers outside any group) ------------------------------
    int AddGroup(const LODGroupRecord& record);
    LODGroupRecord& GetGroup(int index) { return m_Groups[index]; }
    int GetGroupCount() const { return int(m_Groups.size()); }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }
    float GetCrossFadeAnimationDuration() const { return m_CrossFadeAnimationDuration; }
    void SetCrossFadeAnimationDuration(float seconds) { m_CrossFadeAnimationDuration = seconds; }

    // --- Per camera ------------------------------------------------------------------------------
    // The camera's states and fades, recomputed when more than 0.001 s of real time passed since
    // the last computation (otherwise the stored ones); camera records left uncomputed for longer
    // than the cross-fade animation duration are dropped afterwards.
    void UpdateForCamera(LODDataRecord& outResult, const LODParameters& parameters, const Camera* camera,
                         float timeDelta);
    void RemoveCameraData(const Camera* camera);
    void RemoveStaleCameraData();
    int GetCameraDataCount() const { return int(m_CameraData.size()); }

    // The real-time clock the updates read (null: GetRealtimeSeconds); tests step their own.
    typedef double (*RealtimeClock)();
    static void SetRealtimeClock(RealtimeClock clock);

private:
    LODCameraData* FindCameraData(const Camera* camera);
    void Compute(LODCameraData& data, const LODParameters& parameters, float timeDelta);

    int m_ManagerIndex;
    dynamic_array<LODGroupRecord> m_Groups;
    float m_LODBias;
    int m_MaximumLODLevel;
    float m_CrossFadeAnimationDuration;
    dynamic_array<LODCameraData*> m_CameraData;
};

// The global manager (exists from runtime start-up to shutdown).
LODGroupManager& GetLODGroupManager();
LODGroupManager* GetLODGroupManagerPtr();
// Every registered manager, the global one first, then those modules registered in their order.
void GetLODGroupManagers(dynamic_array<LODGroupManager*>& outManagers);
// A module's own manager joins the registry (its manager index becomes its place, which a scene
// node's LOD data set names) or leaves it (the later ones move up and are renumbered).
void RegisterLODGroupManager(LODGroupManager& manager);
void UnregisterLODGroupManager(LODGroupManager& manager);

// The LOD fade value of one renderer: 0 outside groups; negative for percentage fading, positive
// while cross-fading (never exactly 0, 0.5 or 1).
float ComputeLODFade(int groupIndex, UInt32 rendererMask, const UInt8* states, const float* fades);

// One group's state and fade from the metric x (in place), as one camera computation does it.
void SelectLODState(const LODGroupRecord& group, float x, int startLevel, UInt32 startBit, float animationDelta,
                    UInt8& state, float& fade);
